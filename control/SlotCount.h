#pragma once

namespace quendrix {

// The board has room for this many stations: a slot each, with its countdown,
// its timer and its place in the journal of running blocks.
inline constexpr int slotCount = 12;

} // namespace quendrix
