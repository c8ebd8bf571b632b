#pragma once

namespace quendrix {

// Starts and stops the once-a-second ticks of each slot (Timer<i>). The ticks
// themselves arrive as calls of the slot handlers' tick; tests make them by hand.
class TickSource {
public:
    virtual ~TickSource() = default;
    // Starts the slot's ticks; a slot already ticking keeps its rhythm.
    virtual void start(int slot) = 0;
    virtual void stop(int slot) = 0;
    virtual bool isActive(int slot) const = 0;
};

} // namespace quendrix
