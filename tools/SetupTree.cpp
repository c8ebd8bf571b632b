/*
 * Builds the server's folder tree under a drive C and a client tree for a station under a net
 * root. Each step gives back an empty string on success and an error text otherwise, and the first
 * error ends the run, leaving in place what was made before it. Folders are made ahead of the text
 * files put in them. Those files go through writeNew(), so a repeated run leaves their contents
 * alone.
 */
#include "SetupTree.h"

#include "CardDatabase.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "Paths.h"
#include "PlatformTexts.h"

#include <QDir>
#include <QFileInfo>

namespace quendrix::setup {

namespace {
QString makeFolder(const QString& path)
{
    // mkpath() makes the missing parents too and also succeeds for a folder that is already there,
    // which a repeated run relies on.
    if (!QDir().mkpath(path))
        return cannotCreateFolderText.arg(path);
    return {};
}

// Writes a file only if it is not there yet, so a second run keeps data.
QString writeNew(const QString& path, const QByteArray& bytes)
{
    if (QFileInfo::exists(path))
        return {};
    const IoResult r = saveLocalFile(path, path, bytes);
    return r.ok() ? QString() : r.error;
}
} // namespace

QString createServerTree(const QString& driveCRoot, const QStringList& stationNames)
{
    const DrivePaths drive(driveCRoot);
    const QString server = drive.toLocal(win::serverFolder);
    for (const QString& folder :
         {server + QStringLiteral("/commandServer"), drive.toLocal(win::controlDataFolder),
          drive.toLocal(win::cardDataFolder), drive.toLocal(win::tempCardDataFolder)}) {
        if (QString err = makeFolder(folder); !err.isEmpty())
            return err;
    }
    if (QString err = CardDatabase::createBoth(drive); !err.isEmpty())
        return err;
    LineBuffer registry;
    for (const QString& name : stationNames)
        registry.add(name);
    if (QString err = writeNew(server + QStringLiteral("/commandServer/ComputersConect.inf"),
                               registry.bytes());
        !err.isEmpty())
        return err;
    if (QString err = writeNew(drive.toLocal(win::tariffFile), QByteArrayLiteral("0.5\r\n0.5\r\n"));
        !err.isEmpty())
        return err;
    return createLedgerDatabase(Ledger::localPath(drive));
}

QString stationClientFolder(const QString& netRoot, const QString& stationName)
{
    return netRoot + QLatin1Char('/') + stationName +
           QStringLiteral("/C/Program Files/Vorlandix/QuendrixNet");
}

QString createStationFolder(const QString& netRoot, const QString& stationName)
{
    // The name becomes one part of the path in stationClientFolder(), so it is checked before any
    // folder is made from it.
    if (!isPathSafeName(stationName))
        return QStringLiteral("Not a computer name: \"%1\"").arg(stationName);
    const QString command = stationClientFolder(netRoot, stationName) + QStringLiteral("/command");
    if (QString err = makeFolder(command); !err.isEmpty())
        return err;
    if (QString err =
            writeNew(command + QStringLiteral("/command.inf"), QByteArray("0\r\n").repeated(8));
        !err.isEmpty())
        return err;
    return writeNew(command + QStringLiteral("/conect.inf"), QByteArrayLiteral("1\r\n"));
}

} // namespace quendrix::setup
