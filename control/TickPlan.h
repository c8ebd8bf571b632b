#pragma once

#include <QtGlobal>

namespace quendrix {

// When the ticks of one slot fall due: tick k at start + k periods on a
// monotonic clock. Each tick is placed from the starting instant, never from
// the previous tick, so late timer events do not add up: a block of N
// minutes ends N minutes and one period after it was opened.
class TickPlan {
public:
    explicit TickPlan(qint64 periodMs = 1000)
        : m_periodMs(periodMs)
    {
    }

    void start(qint64 nowMs);
    void stop() { m_started = false; }
    bool started() const { return m_started; }

    // Ticks that have fallen due by nowMs and were not taken yet; marks them
    // taken. More than one after the thread was held up (they are made up).
    int takeDue(qint64 nowMs);
    // Milliseconds from nowMs until the next tick falls due, never negative.
    qint64 msUntilNext(qint64 nowMs) const;
    qint64 taken() const { return m_taken; }

    // A timer may wake this much before its due time and still count.
    static constexpr qint64 earlyMs = 2;

private:
    qint64 m_periodMs;
    qint64 m_startMs = 0;
    qint64 m_taken = 0;
    bool m_started = false;
};

} // namespace quendrix
