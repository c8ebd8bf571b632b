/*
 * Makes a station wait longer with each wrong number too many: wrong() sets the end of the wait,
 * which waitMs() and waiting() compare with the caller's nowMs, so one steady clock must serve all
 * three.
 */
#include "GuessBound.h"

#include <algorithm>

namespace quendrix {

qint64 GuessBound::waitMs(const QString& station, qint64 nowMs) const
{
    const auto it = m_stations.constFind(station);
    return it == m_stations.constEnd() ? 0 : std::max<qint64>(0, it->until - nowMs);
}

qint64 GuessBound::wrong(const QString& station, qint64 nowMs)
{
    Station& s = m_stations[station];
    s.wrongAt.removeIf([nowMs](qint64 at) { return nowMs - at >= windowMs; });
    s.wrongAt.append(nowMs);
    // The 5th wrong number in the window gives 0 and 30 s, the 11th gives 6 and 32 min; from 7 on
    // the cap also spares a shift that could overflow.
    const qsizetype beyond = s.wrongAt.size() - freeWrong;
    if (beyond < 0)
        return 0;
    // 30 s, 1 min, 2 min, ... up to an hour.
    const qint64 wait =
        beyond >= 7 ? longestWaitMs : std::min(longestWaitMs, firstWaitMs << beyond);
    s.until = nowMs + wait;
    return wait;
}

QList<QString> GuessBound::waiting(qint64 nowMs) const
{
    QList<QString> out;
    for (auto it = m_stations.constBegin(); it != m_stations.constEnd(); ++it)
        if (it->until > nowMs)
            out.append(it.key());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace quendrix
