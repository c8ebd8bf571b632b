#include "SetupTree.h"

#include "CardDatabase.h"
#include "CommandProtocol.h"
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

QString stationLocalPath(const QString& netRoot, const QString& stationName,
                         const QString& windowsPath)
{
    const QString tail = QStringLiteral("/C") + windowsPath.sliced(2);
    return netRoot + QLatin1Char('/') + stationName + QString(tail).replace(u'\\', u'/');
}

QString stationClientFolder(const QString& netRoot, const QString& stationName)
{
    return stationLocalPath(netRoot, stationName, win::clientFolder);
}

QString createStationFolder(const QString& netRoot, const QString& stationName)
{
    if (!isPathSafeName(stationName))
        return QStringLiteral("Not a computer name: \"%1\"").arg(stationName);
    const auto local = [&](const QString& windowsPath) {
        return stationLocalPath(netRoot, stationName, windowsPath);
    };
    if (QString err = makeFolder(local(win::commandFolder)); !err.isEmpty())
        return err;
    if (QString err = writeNew(local(win::commandFile), command::freshFile()); !err.isEmpty())
        return err;
    return writeNew(local(win::markerFile), QByteArrayLiteral("1\r\n"));
}

} // namespace quendrix::setup
