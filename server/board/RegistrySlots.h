#pragma once

#include "SlotCount.h"

#include <QStringList>

namespace quendrix {

class LineBuffer;

// Line i of the registry buffer names the station of slot i, taken as it is;
// an empty text leaves the slot empty. Lines after the board's slots are ignored.
QStringList registrySlots(const LineBuffer& registry, int slotTotal);

} // namespace quendrix
