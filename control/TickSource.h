#pragma once

#include <QtGlobal>

namespace quendrix {

// Starts and stops the once-a-second ticks of each slot (Timer<i>). The ticks
// themselves arrive as calls of the slot handlers' tick; tests make them by hand.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts the slot's ticks; a slot already ticking keeps its rhythm.
    virtual void start(int slot) = 0;
    virtual void stop(int slot) = 0;
    // Starts the slot's ticks with the first one due in firstTickMs, so a block
    // carried on after a restart keeps the second it was in. A source that
    // cannot place its first tick starts as start() does.
    virtual void startIn(int slot, int firstTickMs)
    {
        Q_UNUSED(firstTickMs);
        start(slot);
    }
    virtual bool isActive(int slot) const = 0;
};

} // namespace quendrix
