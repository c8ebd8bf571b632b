#pragma once

#include <QString>
#include <optional>

namespace quendrix {

// The remaining time of one slot, ticked once a second by whoever drives it.
// It holds what the slot's two time labels show and the minute-wrap flag; it
// knows nothing of widgets, timers or stations: a tick returns what the
// station's command file must be told.
class Countdown {
public:
    enum class State {
        Idle,    // never opened: the labels' design text
        Running, // a block is counting down
        Ended,   // the block's time is used up
        Stopped, // the operator stopped the time
        Failed,  // a write to the station failed; the labels keep their last numbers
    };

    // What one tick asks of the command file, in this order. On the
    // end-of-time tick the open flag is cleared first ("0" into line 5), then
    // lines 6 and 7 get seconds and minutes ("--" each).
    struct Tick {
        bool endOfTime = false;
        QString seconds;
        QString minutes;
    };

    // Starts a block of blockMinutes: minutes block - 1, seconds 60. The wrap
    // flag is cleared so that a flag left over from a failed tick or the
    // second of a reopening does not take a paid minute off the new block.
    void open(int blockMinutes);
    // One second off. Does nothing (and returns nothing) unless running.
    std::optional<Tick> tick();
    // The operator's time stop: both labels "--", wrap flag cleared.
    void stop();
    // A write to the station failed: stop, keeping the labels and the flag.
    void fail();
    // Carries on a block from a known point (minutes, seconds and wrap flag as
    // they were after some tick), without the opening's reset.
    void resume(int minutes, int seconds, bool wrap);

    State state() const { return m_state; }
    bool running() const { return m_state == State::Running; }
    // The labels' texts: decimal numbers without leading zeros, "--" once the
    // block has ended or was stopped, "00" before the first opening.
    QString minutesText() const;
    QString secondsText() const;
    int minutes() const { return m_minutes; }
    int seconds() const { return m_seconds; }
    bool wrap() const { return m_wrap; }
    // Ticks taken since the last opening or resume.
    int ticks() const { return m_ticks; }

private:
    QString text(int value) const;

    State m_state = State::Idle;
    int m_minutes = 0;
    int m_seconds = 0;
    bool m_wrap = false;
    int m_ticks = 0;
};

} // namespace quendrix
