/*
 * Counts a block down as a small state machine: opening or resuming sets it running, each tick
 * moves the numbers, and the texts follow from the state.
 */
#include "Countdown.h"

namespace quendrix {

void Countdown::open(int blockMinutes)
{
    m_minutes = blockMinutes - 1;
    m_seconds = 60;
    m_wrap = false;
    m_ticks = 0;
    m_state = State::Running;
}

std::optional<Countdown::Tick> Countdown::tick()
{
    if (m_state != State::Running)
        return std::nullopt;
    ++m_ticks;
    --m_seconds;
    if (m_wrap) {
        // "0" has been shown for a whole tick; the -1 above is never shown.
        m_seconds = 59;
        --m_minutes;
        m_wrap = false;
        // A one-minute block starts at 0 and 60, shows 0 seconds on tick 60 and ends here on tick
        // 61.
        if (m_minutes == -1) {
            // Set before the texts are built, so both read "--" instead of -1 and 59.
            m_state = State::Ended;
            return Tick{true, secondsText(), minutesText()};
        }
    }
    if (m_seconds == 0)
        m_wrap = true;
    return Tick{false, secondsText(), minutesText()};
}

void Countdown::stop()
{
    m_state = State::Stopped;
    m_wrap = false;
}

void Countdown::fail()
{
    if (m_state == State::Running)
        m_state = State::Failed;
}

void Countdown::resume(int minutes, int seconds, bool wrap)
{
    m_minutes = minutes;
    m_seconds = seconds;
    // Seconds 0 needs the flag set, or the next tick would show -1 and never wrap.
    m_wrap = wrap;
    m_ticks = 0;
    m_state = State::Running;
}

QString Countdown::text(int value) const
{
    switch (m_state) {
    case State::Idle:
        return QStringLiteral("00");
    case State::Ended:
    case State::Stopped:
        return QStringLiteral("--");
    case State::Running:
    case State::Failed:
        break;
    }
    return QString::number(value);
}

QString Countdown::minutesText() const
{
    return text(m_minutes);
}

QString Countdown::secondsText() const
{
    return text(m_seconds);
}

} // namespace quendrix
