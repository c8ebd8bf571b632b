#pragma once

// The counter's program over the harness's stations, as the SMB tests start it.

#include "SmbStations.h"
#include "support/CounterFixture.h"

#include <memory>

namespace quendrix::test {

// The server with names in its registry, a station bound of boundMs and the
// given credentials file, its SMB workers started, in timed working; no block
// of an earlier test to carry on. Null when the workers did not start.
inline std::unique_ptr<ServerApp> startServer(const SmbStations& st, const QStringList& names,
                                              int boundMs, const QString& credentials,
                                              Messages& messages, ProgramLauncher& launcher)
{
    Settings settings;
    settings.driveC = st.root + u'/' + st.server + QStringLiteral("/C");
    settings.stationTimeoutMs = boundMs;
    settings.smbCredentials = credentials;
    auto share = warmShare(settings, int(names.size()));
    if (!share)
        return {};
    return startCounter(settings, std::move(share), names, messages, launcher);
}

} // namespace quendrix::test
