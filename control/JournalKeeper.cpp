#include "JournalKeeper.h"

#include "BlockJournal.h"
#include "CommandFile.h"
#include "JournalReport.h"
#include "Messages.h"
#include "SlotControl.h"
#include "SlotView.h"
#include "StationDues.h"
#include "StationPool.h"
#include "TickSource.h"

#include <QPointer>
#include <QTimer>
#include <atomic>

namespace quendrix {

JournalKeeper::JournalKeeper(BlockJournal& journal, SlotControl& control, SlotView& view,
                             TickSource& ticks, StationPool& pool, BoundMessages messages,
                             QObject* parent)
    : QObject(parent)
    , m_journal(journal)
    , m_control(control)
    , m_view(view)
    , m_ticks(ticks)
    , m_pool(pool)
    , m_messages(messages)
{
    connect(&m_control, &SlotControl::countdownChanged, this, &JournalKeeper::record);
    // Every close owed or settled is on disk before anything else happens.
    connect(&m_control.dues(), &StationDues::closesChanged, this, &JournalKeeper::saveCloses);
}

void JournalKeeper::record(const CountdownEvent& e)
{
    using Kind = CountdownEvent::Kind;
    using Phase = JournalEntry::Phase;
    const std::optional<JournalEntry> entry = m_journal.entry(e.slot);
    // A block whose countdown a failure stopped keeps its station open, booked.
    const Phase confirmed = e.counting ? Phase::Running : Phase::Stopped;
    switch (e.kind) {
    case Kind::Opened:
        // Not booked until its station confirms it.
        m_journal.record(e.slot, e.station, e.minutes, e.seconds, e.wrap, Phase::Opening, e.card);
        break;
    case Kind::Ticked:
        m_journal.record(e.slot, e.station, e.minutes, e.seconds, e.wrap,
                         entry ? entry->phase : Phase::Running);
        break;
    case Kind::Resumed:
        // At start the journal is written once, with the time of the tick
        // each block would have made, not the time it was taken up again.
        if (!m_resuming)
            m_journal.recordRunning(e.slot, e.station, e.minutes, e.seconds, e.wrap);
        break;
    case Kind::Failed:
        if (entry)
            m_journal.record(e.slot, e.station, e.minutes, e.seconds, e.wrap,
                             entry->phase == Phase::Opening ? Phase::Opening : Phase::Stopped);
        break;
    case Kind::OpenConfirmed:
        // Booked, and open because of this block: nothing is owed to it.
        m_control.dues().settle(e.station);
        m_journal.record(e.slot, e.station, e.minutes, e.seconds, e.wrap, confirmed);
        break;
    case Kind::OpenFailed:
        // Certainly not opened; the countdown goes on as the operator sees it.
        m_journal.setPhase(e.slot, confirmed);
        break;
    case Kind::OpenUnconfirmed:
        // Being undone (the close is owed through the unconfirmed openings),
        // or an earlier booked block holds the station open anyway.
        if (e.closing)
            m_journal.forget(e.slot);
        else
            m_journal.setPhase(e.slot, Phase::Stopped);
        break;
    case Kind::Ended:
    case Kind::Stopped:
        // Owed until the station confirms line 5 "0".
        if (entry) {
            m_journal.forget(e.slot);
            m_control.dues().owe({e.station, e.kind == Kind::Ended ? PendingClose::Kind::End
                                                                   : PendingClose::Kind::Stop});
        }
        break;
    case Kind::EndConfirmed:
        m_control.dues().settle(e.station);
        break;
    case Kind::LateAnswer:
    case Kind::Resolved:
        break;
    }
    noteFailure();
}

void JournalKeeper::saveCloses()
{
    m_journal.saveCloses(m_control.dues().closes());
    noteFailure();
}

void JournalKeeper::noteFailure()
{
    if (const auto failure = m_journal.takeNewFailure())
        tellLater(*failure, true);
}

ResumePlan JournalKeeper::resumeAtStart(const QStringList& listed, const ListSlot& listSlot)
{
    using Kind = ResumeAction::Kind;
    const JournalReading reading = m_journal.read();
    const ResumePlan plan =
        planResume(reading.entries, listed, m_journal.clock().now(), reading.closes);
    m_resuming = true;
    for (const ResumeAction& a : plan.actions) {
        switch (a.kind) {
        case Kind::Resume:
            listSlot(a.slot, a.station);
            m_control.resumeBlock(a.slot, a.minutes, a.seconds, a.wrap, a.card);
            // The next tick falls where it would have fallen had no server stopped.
            m_ticks.stop(a.slot);
            m_ticks.startIn(a.slot, a.msToNextTick);
            break;
        case Kind::RestoreStopped:
            // As the failed tick left it: numbers frozen, the slot red, no
            // countdown; the time stop or a new opening takes it from there.
            listSlot(a.slot, a.station);
            m_view.showTime(a.slot, QString::number(a.minutes), QString::number(a.seconds));
            m_view.showReachable(a.slot, false);
            m_control.holdOpen(a.station);
            break;
        case Kind::EndNow:
            listSlot(a.slot, a.station);
            m_view.showTime(a.slot, QStringLiteral("--"), QStringLiteral("--"));
            break;
        case Kind::EndElsewhere:
        case Kind::Close:
            break;
        }
    }
    m_resuming = false;
    // Written even when nothing changed, so a damaged journal is told once.
    // The blocks and closes are written together; taking the closes up
    // after that writes nothing more.
    m_journal.replaceAll(plan.journal, plan.closes);
    m_control.dues().setCloses(plan.closes);
    noteFailure();
    for (const PendingClose& close : plan.closes)
        closeAtStart(close, plan);
    const QString report = journalReport(reading, plan);
    if (!report.isEmpty())
        tellLater(report, false);
    return plan;
}

void JournalKeeper::closeAtStart(const PendingClose& close, const ResumePlan& plan)
{
    const QString station = close.station;
    if (close.kind == PendingClose::Kind::Opening) {
        // Read back, lowered if it reads "1", tried again until the station answers.
        m_control.dues().undoOpening(station);
        return;
    }
    QList<int> endedSlots; // the slots whose block this close ends (-1 for an owed one)
    QList<int> shownEnded;
    for (const ResumeAction& a : plan.actions) {
        if (a.station != station || !a.writeStation)
            continue;
        if (a.kind == ResumeAction::Kind::EndNow)
            shownEnded << a.slot;
        if (a.kind == ResumeAction::Kind::EndNow || a.kind == ResumeAction::Kind::EndElsewhere ||
            a.kind == ResumeAction::Kind::Close)
            endedSlots << a.slot;
    }
    const bool ranOut = close.kind == PendingClose::Kind::End;
    auto flagWritten = std::make_shared<std::atomic<bool>>(false);
    QPointer<JournalKeeper> self(this);
    auto answered = [self, station, endedSlots, shownEnded, flagWritten](const IoResult& written) {
        if (!self)
            return;
        if (*flagWritten)
            self->m_control.dues().settle(station);
        for (int slot : shownEnded)
            self->m_view.showReachable(slot, written.ok());
        for (int slot : endedSlots)
            emit self->endWritten(slot, written.ok());
    };
    StationQueue::Request request;
    // As the end of time writes it; "--" in the time lines only for a block
    // that ran out.
    request.job = [station, ranOut, flagWritten](Share& share) {
        return CommandFile::endBlock(share, station, ranOut, *flagWritten);
    };
    request.done = answered;
    request.late = [self, station, flagWritten](const IoResult&) {
        if (self && *flagWritten)
            self->m_control.dues().settle(station);
    };
    request.mustWrite = true;
    m_pool.queue(station).submit(std::move(request));
}

void JournalKeeper::tellLater(const QString& text, bool asError)
{
    // Never from inside a tick: the box waits for its OK in a loop of its own.
    QTimer::singleShot(0, this, [this, text, asError] {
        if (asError)
            m_messages.error(text);
        else
            m_messages.say(text);
    });
}

} // namespace quendrix
