#pragma once

#include "IoResult.h"

#include <QString>

namespace quendrix {

class Share;

// Reads the station's connection marker whole; any content counts, the
// empty one included. A name that could change what the path names is
// refused before any path is formed from it.
IoResult probeStation(Share& share, const QString& stationName);

} // namespace quendrix
