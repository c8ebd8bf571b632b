/*
 * Lays out a server's drive C and a network of station folders under one temporary folder, and
 * builds servers that run on them. The constructor makes the server tree; a test then writes the
 * registry, stations and markers it needs before asking for an app. A write or folder creation
 * that fails ends the run through qFatal.
 */
#include "BoardFixture.h"

#include "LocalFiles.h"
#include "Paths.h"
#include "SetupTree.h"

#include <QFile>

namespace quendrix::test {

BoardFixture::BoardFixture(const QStringList& registryNames)
    : driveC(dir.filePath(QStringLiteral("c")))
    , netRoot(dir.filePath(QStringLiteral("net")))
{
    serverFolder = DrivePaths(driveC).toLocal(win::serverFolder);
    const Result<> made = setup::createServerTree(driveC, registryNames);
    if (!made)
        qFatal("%s", qPrintable(made.error()));
}

void BoardFixture::writeRegistry(const QByteArray& bytes) const
{
    const QString path = serverFolder + QStringLiteral("/commandServer/ComputersConect.inf");
    if (!saveLocalFile(path, path, bytes).ok())
        qFatal("cannot write the registry");
}

QString BoardFixture::markerPath(const QString& name) const
{
    return setup::stationLocalPath(netRoot, name, win::markerFile);
}

void BoardFixture::makeStation(const QString& name, std::optional<QByteArray> markerBytes) const
{
    if (const Result<> made = setup::createStationFolder(netRoot, name); !made)
        qFatal("cannot make a station folder: %s", qPrintable(made.error()));
    // A marker from an earlier call goes first, so nullopt leaves the station without one even
    // when it had one before.
    QFile::remove(markerPath(name));
    if (markerBytes && !saveLocalFile(markerPath(name), name, *markerBytes).ok())
        qFatal("cannot write a marker");
}

void BoardFixture::removeMarker(const QString& name) const
{
    QFile::remove(markerPath(name));
}

Settings BoardFixture::settings(int timeoutMs) const
{
    Settings s;
    s.driveC = driveC;
    s.netRoot = netRoot;
    s.stationTimeoutMs = timeoutMs;
    s.stations = stations;
    return s;
}

std::unique_ptr<ServerApp> BoardFixture::makeApp(std::shared_ptr<Share> share, int timeoutMs,
                                                 QString workingFolder)
{
    if (!share)
        share = std::make_shared<LocalShare>(netRoot);
    if (workingFolder.isEmpty())
        workingFolder = serverFolder;
    // Apps made from one fixture share its messages and launcher, so what two of them report or
    // start lands in the same lists.
    return std::make_unique<ServerApp>(settings(timeoutMs), std::move(share), messages, launcher,
                                       std::move(workingFolder), clock);
}

} // namespace quendrix::test
