#pragma once

#include "IoResult.h"
#include "OwedCloses.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>

namespace quendrix {

class StationPool;

// The one place that decides what the server holds on and owes each
// station, as far as the answers tell: the openings still on their way, the
// stations a booked block keeps open, the unknown openings being undone (per
// slot and per station, and whose operator is told if the undoing finds the
// station open), and the closes no station has confirmed yet. SlotControl
// reports what it sent and what came back and tells what follows (the
// countdown, the ledger, the events); the journal saves closes() whenever
// closesChanged, and writes nothing of its own about them.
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
    // What an opening's answer decided.
    struct OpeningVerdict {
        // Line 5 "1" is there for the slot's block, still counting: it is
        // booked, and nothing is owed to its station any more.
        bool confirmed = false;
        // The outcome is unknown and nothing booked holds the station open:
        // its flag is read back and lowered.
        bool closing = false;
    };
    using OpeningReport = std::function<void(const OpeningVerdict&)>;
    // The write of a close owed since an earlier run was answered.
    using CloseReport = std::function<void(const QString& station, const IoResult& written)>;

    explicit StationDues(StationPool& pool, QObject* parent = nullptr);

    // An opening for slot's new block is on its way to station.
    void openingSent(int slot, const QString& station);
    // Its answer came; current: it concerns the slot's newest block. What the
    // station is owed is decided first, then report tells everyone else (the
    // ledger, the countdown, the events), and then what the decision needs
    // is written: an opening that may have reached the station unbooked is
    // read back and lowered.
    void openingAnswered(int slot, const QString& station, const IoResult& written, bool current,
                         const OpeningReport& report = {});
    // An opening counted as unanswered ended after all; reached: line 5 "1"
    // was written, so its undoing reads the flag back now rather than at the
    // next retry.
    void openingLate(const QString& station, bool reached);
    // A booked block of an earlier run holds station open from now on:
    // resumed (its slot undoes nothing any more) or shown frozen by a failure.
    void resumed(int slot, const QString& station);
    void holdOpen(int slot, const QString& station);
    // slot's block ended or was stopped, and line 5 "0" goes to station next.
    // The "0" is owed until the station confirms it, when the block may
    // have opened the station (it is still in the journal).
    void blockClosed(int slot, const QString& station, PendingClose::Kind kind);
    // That "0" was answered: the server wants station closed from now on,
    // whatever the answer; flagWritten: line 5 "0" is there, so no undoing
    // is needed there any more, and current (the slot's newest block): the
    // close owed is settled.
    void closeAnswered(const QString& station, bool flagWritten, bool current);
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

    // Owes station a "0" for an opening that may have reached it, and reads
    // its flag back now (and again at every retry until it answers).
    void undoOpening(const QString& station);

    // What an earlier run left owed, taken up at start in place of what is
    // owed now.
    void takeUp(const QList<PendingClose>& closes);
    // Writes every close owed now, as the end of time writes it ("--" in the
    // time lines only for a block that ran out); an opening never confirmed
    // is read back and lowered instead. Each is settled once its "0" is
    // there; report hears each answer.
    void writeOwed(const CloseReport& report);
    const QList<PendingClose>& closes() const { return m_closes.list(); }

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
    void writeClose(const PendingClose& close, const CloseReport& report);
    void changed(bool didChange);

    StationPool& m_pool;
    // The slot's current block had an unknown opening that is being undone.
    QSet<int> m_undoing;
    // Slots whose block may have raised its station's flag (sent, resumed or
    // held) and has not ended: its end or stop owes a "0".
    QSet<int> m_blockOpen;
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
    OwedCloses m_closes;
};

} // namespace quendrix
