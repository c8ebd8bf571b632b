/*
 * Makes the counter's folders and first files below the folder that stands for drive C, and a
 * station's client folder below a net root. createServerTree() makes the folders first, closes the
 * tables' folder, and only then has the databases, the registry, the tariff file and the café's
 * identity made, so that the tables come to lie in a folder already closed. The first failure ends
 * either method, and what was made before it stays.
 */
#include "SetupTree.h"

#include "CafeIdentity.h"
#include "CardDatabase.h"
#include "CommandProtocol.h"
#include "Descriptor.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "NewFiles.h"
#include "Paths.h"
#include "TariffFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <sys/stat.h>

namespace quendrix::setup {

Result<> createServerTree(const QString& driveCRoot, const QStringList& stationNames,
                          const QString& cafeName)
{
    const DrivePaths drive(driveCRoot);
    const QString server = drive.toLocal(win::serverFolder);
    for (const QString& folder :
         {server + QStringLiteral("/commandServer"), drive.toLocal(win::controlDataFolder),
          drive.toLocal(win::cardDataFolder), drive.toLocal(win::tempCardDataFolder)}) {
        if (Result<> made = makeFoldersBelow(driveCRoot, folder); !made)
            return made;
    }
    // The tables and the café's identity are the counter's alone from the
    // start, not only once server-share has run: others may not even list them.
    const QString data = QFileInfo(drive.toLocal(win::controlDataFolder)).path();
    if (Result<> closed = visitFoldersDown(
            driveCRoot, data,
            [&data](int fd, const QString& at) -> Result<> {
                // The visitor is called for the folders above as well; an empty result passes them
                // by, and only the tables' folder gets the mode. It is set through the open
                // descriptor, so it lands on the folder that was opened, whatever the name leads
                // to by then.
                if (at != QDir::cleanPath(data) || ::fchmod(fd, 0700) == 0)
                    return {};
                return fail(systemError(
                    QCoreApplication::translate("Setup", "Cannot set the mode of"), at));
            });
        !closed)
        return closed;
    if (QString err = CardDatabase::createBoth(drive); !err.isEmpty())
        return fail(err);
    LineBuffer registry;
    for (const QString& name : stationNames)
        registry.add(name);
    if (Result<> made =
            writeNewFile(driveCRoot, drive.toLocal(win::registryFile), registry.bytes());
        !made)
        return made;
    if (Result<> made = writeNewFile(driveCRoot, drive.toLocal(win::tariffFile),
                                     (defaultTariffText() + QStringLiteral("\r\n") +
                                      defaultTariffText() + QStringLiteral("\r\n"))
                                         .toLatin1());
        !made)
        return made;
    const QString ledger = Ledger::localPath(drive);
    if (QString err = createLedgerDatabase(ledger); !err.isEmpty())
        return fail(err);
    if (const Result<CafeIdentity> cafe =
            CafeIdentity::ensure(CafeIdentity::pathBeside(ledger), cafeName);
        !cafe)
        return Failure{cafe.error()};
    return {};
}

QString stationLocalPath(const QString& netRoot, const QString& stationName,
                         const QString& windowsPath)
{
    // No separator is added after the name, so shareTail() has to keep its leading backslash: a
    // tail \a\b for PC1 under /net becomes /net/PC1/a/b.
    return netRoot + QLatin1Char('/') + stationName +
           win::shareTail(windowsPath).replace(u'\\', u'/');
}

Result<> createStationFolder(const QString& netRoot, const QString& stationName)
{
    // Tested before a path is built from it, as the name becomes a folder of its own under
    // netRoot.
    if (!isPathSafeName(stationName))
        return fail(
            QCoreApplication::translate("Setup", "Not a computer name: \"%1\"").arg(stationName));
    const auto local = [&](const QString& windowsPath) {
        return stationLocalPath(netRoot, stationName, windowsPath);
    };
    if (Result<> made = makeFoldersBelow(netRoot, local(win::commandFolder)); !made)
        return made;
    if (Result<> made = writeNewFile(netRoot, local(win::commandFile), command::freshFile()); !made)
        return made;
    // The marker comes last, so where it is made here the command file is already beside it.
    return writeNewFile(netRoot, local(win::markerFile), command::markerBytes);
}

} // namespace quendrix::setup
