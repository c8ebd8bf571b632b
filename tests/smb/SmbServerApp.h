#pragma once

// The counter's program over the harness's stations, as the SMB tests start it.

#include "BlockJournal.h"
#include "Paths.h"
#include "ServerApp.h"
#include "SmbStations.h"

#include <memory>

namespace quendrix::test {

// The server with names in its registry, a station bound of boundMs and the
// given credentials file, its SMB workers started, in timed working; no block
// of an earlier test to carry on. Null when the workers did not start.
inline std::unique_ptr<ServerApp> startServer(const SmbStations& st, const QStringList& names,
                                              int boundMs, const QString& credentials,
                                              Messages& messages, ProgramLauncher& launcher)
{
    if (!st.writeLocal(st.local(st.server, win::serverRegistryTail),
                       names.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"))
        return {};
    Settings settings;
    settings.driveC = st.root + u'/' + st.server + QStringLiteral("/C");
    settings.stationTimeoutMs = boundMs;
    settings.smbCredentials = credentials;
    QFile::remove(DrivePaths(settings.driveC).toLocal(BlockJournal::windowsPath()));
    auto share = warmShare(settings, int(names.size()));
    if (!share)
        return {};
    auto app = std::make_unique<ServerApp>(settings, share, messages, launcher,
                                           DrivePaths(settings.driveC).toLocal(win::serverFolder));
    app->start();
    app->chooseTimedWorking();
    return app;
}

} // namespace quendrix::test
