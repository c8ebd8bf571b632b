#pragma once

namespace quendrix {

// The board has a slot per station, each with its countdown, its timer and
// its place in the journal of running blocks: twelve unless the café sets
// another number (--stations).
inline constexpr int defaultSlotCount = 12;
// The most a board holds. A journal written by any counter names its slots
// below this, so a counter set smaller still reads it.
inline constexpr int maxSlotCount = 256;

} // namespace quendrix
