#pragma once

#include "PendingClose.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace quendrix {

class StationPool;

// What the server holds on and owes each station, as far as the answers
// tell: the openings still on their way, the stations a booked block keeps
// open, the unknown openings being undone (per slot and per station, and
// whose operator is told if the undoing finds the station open), and the
// closes no station has confirmed yet. SlotControl reports what it sent and
// what came back and asks what follows; the journal saves closes() whenever
// closesChanged.
//
// An opening whose outcome is unknown (it was running when its time was up,
// or the server stopped before the answer came) was never booked, so the
// station must not stay open: its open flag is read back and, when it reads
// "1", set to "0". A station that does not answer is tried again every half
// station time-out until it does.
class StationDues : public QObject {
    Q_OBJECT
public:
    // What the server itself holds on a station at the moment of an attempt.
    enum class Hold {
        Free,    // nothing: the flag must read "0"
        Pending, // an opening is on its way: wait for its answer
        Held,    // a booked block of this server keeps it open: nothing to undo
    };

    explicit StationDues(StationPool& pool, QObject* parent = nullptr);

    // An opening for slot's new block is on its way to station.
    void openingSent(int slot, const QString& station);
    // Its answer came: written says line 5 "1" is there, which also ends
    // any undoing of an earlier opening there.
    void openingAnswered(const QString& station, bool written);
    // The answer was unknown; current: it concerns the slot's newest block.
    // True when the station is to be read back and lowered (nothing booked
    // holds it open): the caller then calls undoOpening. False when an
    // earlier booked block keeps it open anyway.
    bool openingUnknown(int slot, const QString& station, bool current);
    // A booked block of an earlier run keeps station open (resumed or shown
    // frozen); for a resumed block its slot undoes nothing from now on.
    void holdOpen(const QString& station) { m_heldOpen.insert(station); }
    void resumed(int slot, const QString& station);
    // An end or a time stop was answered: the server wants station closed
    // from now on, whatever the answer; flagWritten: line 5 "0" is there, so
    // no undoing is needed there any more.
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

    Hold holdOf(const QString& station) const;
    bool undoing(int slot) const { return m_undoing.contains(slot); }

    // Owes station a "0" for an opening that may have reached it, and reads
    // its flag back now (and again at every retry until it answers).
    void undoOpening(const QString& station);
    // Reads back at once (a late answer came), unless a reading is on its way.
    void tryNow(const QString& station);
    bool undoingAt(const QString& station) const { return m_toUndo.contains(station); }
    int openingsToUndo() const { return int(m_toUndo.size()); }

    // Line 5 "0" is owed to station until it confirms it. Each of these is
    // true when what is owed changed (closesChanged follows).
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

signals:
    void closesChanged();
    // An unknown opening of station needs no undoing any more: closed, or
    // open because of a booked block. Follows closesChanged.
    void openingSettled(const QString& station);
    // The station answered the reading back and is closed now; wasOpen: it
    // was found open (opened after all) and its flag was set to "0". Follows
    // openingSettled.
    void resolved(const QString& station, bool wasOpen);

private:
    void stopUndoing(const QString& station);
    void attempt(const QString& station);
    void attemptAll();
    bool changed(bool didChange);

    StationPool& m_pool;
    // The slot's current block had an unknown opening that is being undone.
    QSet<int> m_undoing;
    // Stations whose flag a booked block of this server raised and nothing
    // has lowered since.
    QSet<QString> m_heldOpen;
    // Openings sent and not yet answered, per station.
    QHash<QString, int> m_opensPending;
    // Stations whose operator is told if the undoing finds them open.
    QSet<QString> m_tellIfOpen;
    // Stations whose unknown opening is being undone -> a reading is on its way.
    QHash<QString, bool> m_toUndo;
    QTimer m_retry;
    // Closes owed, one per station, in the order they were first owed.
    QList<PendingClose> m_closes;
};

} // namespace quendrix
