/*
 * Smooths the server's written time into a countdown that steps one second at a time and never
 * falls below the last written value.
 */
#include "TimeLeft.h"

namespace quendrix::station {

void TimeLeft::serverWrote(std::optional<int> seconds, qint64 nowMs)
{
    m_server = seconds;
    if (!seconds || !m_shown || *seconds > *m_shown || *m_shown - *seconds > maxLagSeconds) {
        m_shown = seconds;
        m_lastStepMs = nowMs;
        return;
    }
    advance(nowMs);
}

qint64 TimeLeft::advance(qint64 nowMs)
{
    // -1 means no step is pending; otherwise the result is the wait in ms.
    if (!m_shown || !m_server || *m_shown <= *m_server)
        return -1;
    const qint64 since = nowMs - m_lastStepMs;
    if (since < stepMs)
        return stepMs - since;
    --*m_shown;
    m_lastStepMs = nowMs;
    return *m_shown > *m_server ? stepMs : -1;
}

int noticeMinutes(std::optional<int> before, std::optional<int> after)
{
    if (!before || !after)
        return 0;
    // Smallest mark first: a drop from 400 to 50 crosses both and gives 1.
    for (const int minutes : {1, 5}) {
        const int mark = minutes * 60;
        if (*before > mark && *after <= mark)
            return minutes;
    }
    return 0;
}

} // namespace quendrix::station
