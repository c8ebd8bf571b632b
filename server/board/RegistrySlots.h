#pragma once

#include <QStringList>

namespace quendrix {

class LineBuffer;

// The board has room for this many stations.
inline constexpr int slotCount = 12;

// Line i of the registry buffer names the station of slot i, taken as it is;
// an empty text leaves the slot empty. Lines after the twelfth are ignored.
QStringList registrySlots(const LineBuffer& registry);

} // namespace quendrix
