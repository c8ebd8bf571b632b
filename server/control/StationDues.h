#pragma once

#include "PendingClose.h"
#include "SlotCount.h"
#include "UnconfirmedOpens.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <array>
#include <functional>

namespace quendrix {

// What the server holds on and owes each station, as far as the answers
// tell: the openings still on their way, the stations a booked block keeps
// open, the unknown openings being undone (per slot, and whose operator is
// told if the undoing finds the station open), and the closes no station has
// confirmed yet. No requests, no widgets: SlotControl reports what it sent
// and what came back and asks what follows; the journal saves closes().
class StationDues {
public:
    // An opening for slot's new block is on its way to station.
    void openingSent(int slot, const QString& station);
    // Its answer came: written says line 5 "1" is there.
    void openingAnswered(const QString& station, bool written);
    // The answer was unknown; current: it concerns the slot's newest block.
    // True when the station is to be read back and lowered (nothing booked
    // holds it open); false when an earlier booked block keeps it open anyway.
    bool openingUnknown(int slot, const QString& station, bool current);
    // A booked block of an earlier run keeps station open (resumed or shown
    // frozen); for a resumed block its slot undoes nothing from now on.
    void holdOpen(const QString& station) { m_heldOpen.insert(station); }
    void resumed(int slot, const QString& station);
    // An end or a time stop was answered: the server wants station closed
    // from now on, whatever the answer; flagWritten: line 5 "0" is there.
    void closeAnswered(const QString& station, bool flagWritten);
    // What the reading back of an unknown opening ends: the slots whose
    // undoing it was (of those whose nameOf is station), and whether the
    // operator hears that the station was found open.
    struct Undone {
        QList<int> resolved;
        bool tellOperator = false;
    };
    Undone undone(const QString& station, bool wasOpen,
                  const std::function<QString(int slot)>& nameOf);

    UnconfirmedOpens::Hold holdOf(const QString& station) const;

    // Line 5 "0" is owed to station until it confirms it. Each of these is
    // true when what is owed changed.
    bool owe(const PendingClose& close);
    // The station confirmed line 5 "0", or a booked block holds it open again.
    bool settle(const QString& station);
    // The reading back of an unknown opening settled station: only a close
    // owed for that opening alone goes. A stop or an end merged into it
    // still waits for its own "0", which may be queued yet.
    bool settleOpening(const QString& station);
    // What an earlier run left owed, taken up at start.
    void setCloses(const QList<PendingClose>& closes);
    const QList<PendingClose>& closes() const { return m_closes; }
    // One close per station: the one that writes the most (an end keeps its
    // "--" when a stop or an undone opening comes after it). True when closes
    // changed. In the header: the journal's reader, built on its own for
    // fuzzing, reads closes by the same rule.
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
    bool undoing(int slot) const { return m_undoing.at(slot); }

private:
    // The slot's current block had an unknown opening that is being undone.
    std::array<bool, slotCount> m_undoing{};
    // Stations whose flag a booked block of this server raised and nothing
    // has lowered since.
    QSet<QString> m_heldOpen;
    // Openings sent and not yet answered, per station.
    QHash<QString, int> m_opensPending;
    // Stations whose operator is told if the undoing finds them open.
    QSet<QString> m_tellIfOpen;
    // Closes owed, one per station, in the order they were first owed.
    QList<PendingClose> m_closes;
};

} // namespace quendrix
