/*
 * Divides the time since the start by the period and hands out the ticks not yet taken.
 */
#include "TickPlan.h"

#include <algorithm>

namespace quendrix {

void TickPlan::start(qint64 nowMs)
{
    m_startMs = nowMs;
    m_taken = 0;
    m_started = true;
}

int TickPlan::takeDue(qint64 nowMs)
{
    if (!m_started || nowMs + earlyMs < m_startMs)
        return 0;
    // Start 0, period 1000: at 2998 three are due, at 2997 two.
    const qint64 due = (nowMs + earlyMs - m_startMs) / m_periodMs;
    const qint64 fresh = std::max<qint64>(0, due - m_taken);
    m_taken += fresh;
    return int(std::min<qint64>(fresh, 1 << 30));
}

qint64 TickPlan::msUntilNext(qint64 nowMs) const
{
    // An overdue tick gives 0.
    return std::max<qint64>(0, m_startMs + (m_taken + 1) * m_periodMs - nowMs);
}

} // namespace quendrix
