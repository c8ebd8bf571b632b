#pragma once

#include "BlockJournal.h"
#include "CountdownEvent.h"
#include "Messages.h"
#include "ResumePlan.h"

#include <QObject>
#include <functional>

namespace quendrix {

class SlotControl;
class SlotView;
class TickSource;

// Keeps the journal of running blocks in step with the countdowns and with
// what the stations confirmed, and at start carries on what the journal holds:
// a restart, a crash or a power cut then costs a customer no time and gives
// none away, and no close a station never confirmed is forgotten. It decides
// nothing about what the stations are owed: it saves what the slot handlers'
// StationDues decided, which must outlive the journal.
class JournalKeeper : public QObject {
    Q_OBJECT
public:
    // Puts the station name where the slot's handlers read it (the board's
    // name label) before a block resumes on that slot.
    using ListSlot = std::function<void(int slot, const QString& station)>;

    JournalKeeper(BlockJournal& journal, SlotControl& control, SlotView& view, TickSource& ticks,
                  BoundMessages messages, QObject* parent = nullptr);

    // listed: the registry's names of slots 0 to 11 now. Resumes, ends and
    // reports as the journal and the clock say; the report is told once, after
    // this returns. Nothing is booked: every block was booked when it opened.
    ResumePlan resumeAtStart(const QStringList& listed, const ListSlot& listSlot);

signals:
    // A station write made at start for a block that ended (for tests); slot
    // is -1 for a close owed since the last run.
    void endWritten(int slot, bool ok);

private:
    void record(const CountdownEvent& event);
    // The block of the event's slot as it is after the event, in phase.
    void keep(const CountdownEvent& event, JournalEntry::Phase phase,
              std::optional<qint64> card = std::nullopt);
    void carryOut(const ResumeAction& action, const ListSlot& listSlot);
    // Has every close owed written, and reports the answers on the board.
    void writeOwedCloses(const ResumePlan& plan);
    void tellLater(const QString& text, bool asError);
    // Saves the closes owed as they are now (after each change).
    void saveCloses();
    void noteFailure();

    BlockJournal& m_journal;
    SlotControl& m_control;
    SlotView& m_view;
    TickSource& m_ticks;
    BoundMessages m_messages;
    // Taking up the journal at start: it is written once, at the end.
    bool m_resuming = false;
};

} // namespace quendrix
