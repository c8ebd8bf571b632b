#pragma once

#include "Clock.h"
#include "IoResult.h"
#include "PendingClose.h"
#include "SlotCount.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quendrix {

class JournalWriter;
struct JournalSaveTimes;

// One block of a slot as of its last tick.
struct JournalEntry {
    enum class Phase {
        Running, // booked, its station open, counting
        // Booked, but a failure stopped the countdown with these values
        // frozen; the station still has its open flag "1".
        Stopped,
        // Opened, its station not yet told (or its answer not yet come):
        // not booked.
        Opening,
    };
    int slot = 0;
    QString station;
    int minutes = 0;
    int seconds = 0;
    bool wrap = false;
    Phase phase = Phase::Running;
    QDateTime lastTick;
    // The prepaid card the block counts down (its Auto), 0 for a paid block.
    qint64 card = 0;

    bool operator==(const JournalEntry&) const = default;
};

// Something wrong found in a journal; the entries it concerns are left out.
struct JournalProblem {
    enum class Kind {
        Unreadable,   // the file exists but cannot be read
        NewerVersion, // written by a newer program: nothing in it is used
        NoHeader,     // not a journal at all: nothing in it is used
        Truncated,    // cut short: only the whole lines before the cut are used
        BadLine,      // garbage, a value out of range or a name that could change a path
        DuplicateSlot,
        FromTheFuture, // its tick is later than now: the clock went back
    };
    Kind kind = Kind::BadLine;
    int line = -1;                     // 1-based line of the file, where it concerns one line
    std::optional<JournalEntry> entry; // for FromTheFuture
    QString reason = {};               // for Unreadable: the read error, for the operator
};

struct JournalReading {
    QList<JournalEntry> entries;
    QList<PendingClose> closes;
    QList<JournalProblem> problems;
};

// The running blocks of the server, kept on disk so that a restart, a crash or
// a power cut does not leave stations open with nobody counting, and the
// closes the stations have not confirmed yet, so that none is forgotten.
// It reads and writes the file; what is owed is decided elsewhere
// (StationDues): each save asks the source given to takeClosesFrom for the
// closes owed, and keeps no copy of its own. Every
// change rewrites the whole file atomically, from lines kept per slot, so a
// change costs its own line and not the whole journal's.
//
// With the saves on their own thread, a tick that only counts a running
// block down waits for the next save when one went less than tickSaveGapMs
// ago: a hall's ticks then cost a couple of saves a second, not one each.
// Nothing is lost by it: a block resumes from its last saved tick exactly as
// from a later one, the seconds since then taken off. Every other change
// (an opening, an end, a phase, a close owed) is saved at once.
class BlockJournal {
public:
    // 3 added the card a block counts down; a journal without one is still
    // written as 2, so an older program reads what it can carry on.
    static constexpr int version = 3;
    // A journal tick up to this much later than the clock is taken as "now":
    // small clock corrections are not a reason to drop a customer's time.
    static constexpr qint64 futureToleranceMs = 2000;
    static constexpr qint64 tickSaveGapMs = 500;

    static QString windowsPath();

    // slotTotal: how many the board has; a journal may name others (up to
    // maxSlotCount), which read() gives back for the caller to settle.
    BlockJournal(QString localPath, QString windowsPath, const Clock& clock,
                 int slotTotal = defaultSlotCount);
    ~BlockJournal();

    // From now on the saves run on a thread of their own (the program does
    // this; tests may keep them on the caller's thread). A failure then shows
    // at the change after it. observer hears of each save (for measurements).
    void saveInBackground(std::function<void(const JournalSaveTimes&)> observer = {});
    // Waits until every change so far is on disk.
    void flush();

    // Reads and checks the file against the clock. A missing file is an empty
    // journal, not a problem.
    JournalReading read() const;

    // The state after an opening or a tick, stamped with the clock's time.
    // card: the block's prepaid card; nullopt keeps the one the slot's block has.
    bool record(int slot, const QString& station, int minutes, int seconds, bool wrap,
                JournalEntry::Phase phase, std::optional<qint64> card = std::nullopt);
    bool recordRunning(int slot, const QString& station, int minutes, int seconds, bool wrap)
    {
        return record(slot, station, minutes, seconds, wrap, JournalEntry::Phase::Running);
    }
    // The slot's block is in phase now (its numbers unchanged); false when it has none.
    bool setPhase(int slot, JournalEntry::Phase phase);
    std::optional<JournalEntry> entry(int slot) const;
    // The slot leaves the journal.
    bool forget(int slot);
    // Where every save takes the closes owed from (see StationDues); it must
    // outlive this journal. Without one no close is written.
    void takeClosesFrom(std::function<QList<PendingClose>()> owed) { m_owed = std::move(owed); }
    // The closes owed changed: saved now.
    bool saveCloses() { return save(); }
    // Replaces every block at once (after a resume at start) and saves.
    bool replaceAll(const QList<JournalEntry>& entries);

    QList<JournalEntry> entries() const;
    const Clock& clock() const { return m_clock; }
    // The error of a failed save, once per run of failures: a disk that stays
    // full is reported when it starts failing, not every second.
    std::optional<QString> takeNewFailure();

    static QByteArray serialize(const QList<JournalEntry>& entries,
                                const QList<PendingClose>& closes = {});
    static JournalReading parse(const QByteArray& bytes, const QDateTime& now);

private:
    bool holds(int slot) const { return slot >= 0 && slot < int(m_slots.size()); }
    void put(int slot, std::optional<JournalEntry> entry);
    QByteArray snapshot() const;
    enum class Change { Count, Other };
    bool save(Change change = Change::Other);
    bool note(const IoResult& result);

    QString m_localPath;
    QString m_windowsPath;
    const Clock& m_clock;
    std::vector<std::optional<JournalEntry>> m_slots;
    std::vector<QByteArray> m_lines; // each slot's line as saved, empty without a block
    std::function<QList<PendingClose>()> m_owed;
    std::unique_ptr<JournalWriter> m_writer;
    QString m_failure;
    bool m_failureReported = false;
    bool m_unsaved = false; // a tick waits for the next save
    std::optional<qint64> m_lastSubmitMs;
};

} // namespace quendrix
