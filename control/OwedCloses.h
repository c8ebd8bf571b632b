#pragma once

#include "PendingClose.h"

#include <QList>
#include <algorithm>
#include <utility>

namespace quendrix {

// The line 5 "0"s owed to stations, one per station, in the order they were
// first owed, by one rule wherever closes are gathered: the counter's dues,
// the plan of a start and the journal's reader (built on its own for
// fuzzing, hence all in this header). Each change answers whether the list
// changed, so the one that owns it saves only what changed.
class OwedCloses {
public:
    // One close per station: the one that writes the most (an end keeps its
    // "--" when a stop or an undone opening comes after it).
    static bool merge(QList<PendingClose>& closes, const PendingClose& close)
    {
        for (PendingClose& have : closes) {
            if (have.station == close.station) {
                const PendingClose::Kind kind = std::max(have.kind, close.kind);
                const bool changed = kind != have.kind;
                have.kind = kind;
                return changed;
            }
        }
        closes.append(close);
        return true;
    }

    bool owe(const PendingClose& close) { return merge(m_closes, close); }
    // The station confirmed line 5 "0", or a booked block holds it open again.
    bool settle(const QString& station)
    {
        return m_closes.removeIf([&](const PendingClose& c) { return c.station == station; }) > 0;
    }
    // The reading back of an unknown opening settled station: only a close
    // owed for that opening alone goes. A stop or an end merged into it
    // still waits for its own "0", which may be queued yet.
    bool settleOpening(const QString& station)
    {
        return m_closes.removeIf([&](const PendingClose& c) {
            return c.station == station && c.kind == PendingClose::Kind::Opening;
        }) > 0;
    }
    // What an earlier run left owed, taken up at start in place of these.
    bool replace(const QList<PendingClose>& closes)
    {
        QList<PendingClose> merged;
        for (const PendingClose& c : closes)
            merge(merged, c);
        return std::exchange(m_closes, merged) != merged;
    }
    const QList<PendingClose>& list() const { return m_closes; }

private:
    QList<PendingClose> m_closes;
};

} // namespace quendrix
