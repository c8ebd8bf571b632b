/*
 * Hands back the result of the marker read unchanged, so a failed read is a failed probe.
 */
#include "StationProbe.h"

#include "Paths.h"
#include "Share.h"

namespace quendrix {

IoResult probeStation(Share& share, const QString& stationName)
{
    if (!isPathSafeName(stationName))
        return IoResult::failure(QStringLiteral("Not a computer name"));
    return share.read(stationPath(stationName, win::markerFileTail));
}

} // namespace quendrix
