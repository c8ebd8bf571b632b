/*
 * Works out whether paid time still runs from the last write and the time passed in. Nothing ticks
 * here: state computes its result at each call.
 */
#include "PaidTime.h"

namespace quendrix::station {

PaidTime::PaidTime(qint64 silenceMs)
    : m_silenceMs(silenceMs)
{
}

void PaidTime::opened(bool open, qint64 nowMs)
{
    if (open && !m_open) {
        // The silence counts from the opening until the counter's first tick.
        m_lastWriteMs = nowMs;
        m_endMs.reset();
    }
    m_open = open;
}

void PaidTime::timeWritten(std::optional<int> seconds, qint64 nowMs)
{
    m_lastWriteMs = nowMs;
    if (seconds)
        m_endMs = nowMs + qint64(*seconds) * 1000;
    else
        m_endMs.reset();
}

PaidTime::State PaidTime::state(qint64 nowMs) const
{
    if (!m_open)
        return State::Closed;
    // Tested before the silence, so TimeUp wins when both hold. 90 seconds written at 5000 give
    // TimeUp from 95000 on.
    if (m_endMs && nowMs >= *m_endMs)
        return State::TimeUp;
    if (nowMs - m_lastWriteMs > m_silenceMs)
        return State::CounterSilent;
    return State::Running;
}

} // namespace quendrix::station
