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

QString createServerTree(const QString& driveCRoot, const QStringList& stationNames,
                         const QString& cafeName)
{
    const DrivePaths drive(driveCRoot);
    const QString server = drive.toLocal(win::serverFolder);
    for (const QString& folder :
         {server + QStringLiteral("/commandServer"), drive.toLocal(win::controlDataFolder),
          drive.toLocal(win::cardDataFolder), drive.toLocal(win::tempCardDataFolder)}) {
        if (QString err = makeFoldersBelow(driveCRoot, folder); !err.isEmpty())
            return err;
    }
    // The tables and the café's identity are the counter's alone from the
    // start, not only once server-share has run: others may not even list them.
    const QString data = QFileInfo(drive.toLocal(win::controlDataFolder)).path();
    if (QString err = visitFoldersDown(
            driveCRoot, data,
            [&data](int fd, const QString& at) -> QString {
                if (at != QDir::cleanPath(data) || ::fchmod(fd, 0700) == 0)
                    return {};
                return systemError(QCoreApplication::translate("Setup", "Cannot set the mode of"),
                                   at);
            });
        !err.isEmpty())
        return err;
    if (QString err = CardDatabase::createBoth(drive); !err.isEmpty())
        return err;
    LineBuffer registry;
    for (const QString& name : stationNames)
        registry.add(name);
    if (QString err = writeNewFile(driveCRoot, drive.toLocal(win::registryFile), registry.bytes());
        !err.isEmpty())
        return err;
    if (QString err = writeNewFile(driveCRoot, drive.toLocal(win::tariffFile),
                                   (defaultTariffText() + QStringLiteral("\r\n") +
                                    defaultTariffText() + QStringLiteral("\r\n"))
                                       .toLatin1());
        !err.isEmpty())
        return err;
    const QString ledger = Ledger::localPath(drive);
    if (QString err = createLedgerDatabase(ledger); !err.isEmpty())
        return err;
    const auto cafe = CafeIdentity::ensure(CafeIdentity::pathBeside(ledger), cafeName);
    if (const QString* err = std::get_if<QString>(&cafe))
        return *err;
    return {};
}

QString stationLocalPath(const QString& netRoot, const QString& stationName,
                         const QString& windowsPath)
{
    return netRoot + QLatin1Char('/') + stationName +
           win::shareTail(windowsPath).replace(u'\\', u'/');
}

QString stationClientFolder(const QString& netRoot, const QString& stationName)
{
    return stationLocalPath(netRoot, stationName, win::clientFolder);
}

QString createStationFolder(const QString& netRoot, const QString& stationName)
{
    if (!isPathSafeName(stationName))
        return QCoreApplication::translate("Setup", "Not a computer name: \"%1\"").arg(stationName);
    const auto local = [&](const QString& windowsPath) {
        return stationLocalPath(netRoot, stationName, windowsPath);
    };
    if (QString err = makeFoldersBelow(netRoot, local(win::commandFolder)); !err.isEmpty())
        return err;
    if (QString err = writeNewFile(netRoot, local(win::commandFile), command::freshFile());
        !err.isEmpty())
        return err;
    return writeNewFile(netRoot, local(win::markerFile), QByteArrayLiteral("1\r\n"));
}

} // namespace quendrix::setup
