#include "JournalKeeper.h"

#include "BlockJournal.h"
#include "JournalReport.h"
#include "Messages.h"
#include "SlotControl.h"
#include "SlotView.h"
#include "StationDues.h"
#include "TickSource.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace quendrix {

JournalKeeper::JournalKeeper(BlockJournal& journal, SlotControl& control, SlotView& view,
                             TickSource& ticks, BoundMessages messages, QObject* parent)
    : QObject(parent)
    , m_journal(journal)
    , m_control(control)
    , m_view(view)
    , m_ticks(ticks)
    , m_messages(messages)
{
    connect(&m_control, &SlotControl::countdownChanged, this, &JournalKeeper::record);
    // The journal saves the closes as they are owed, never a list of its own,
    // and every close owed or settled is on disk before anything else happens.
    const StationDues& dues = m_control.dues();
    m_journal.takeClosesFrom([&dues] { return dues.closes(); });
    connect(&dues, &StationDues::closesChanged, this, &JournalKeeper::saveCloses);
}

void JournalKeeper::keep(const CountdownEvent& e, JournalEntry::Phase phase,
                         std::optional<qint64> card)
{
    m_journal.record(e.slot, e.station, e.minutes, e.seconds, e.wrap, phase, card);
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
        keep(e, Phase::Opening, e.card);
        break;
    case Kind::Ticked:
        keep(e, entry ? entry->phase : Phase::Running);
        break;
    case Kind::Resumed:
        // At start the journal is written once, with the time of the tick
        // each block would have made, not the time it was taken up again.
        if (!m_resuming)
            keep(e, Phase::Running);
        break;
    case Kind::Failed:
        if (entry)
            keep(e, entry->phase == Phase::Opening ? Phase::Opening : Phase::Stopped);
        break;
    case Kind::OpenConfirmed:
        // Booked, and open because of this block.
        keep(e, confirmed);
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
        // Its "0" is owed from now on, until the station confirms it.
        m_journal.forget(e.slot);
        break;
    case Kind::EndConfirmed:
    case Kind::LateAnswer:
    case Kind::Resolved:
        break;
    }
    noteFailure();
}

void JournalKeeper::saveCloses()
{
    // At start the blocks and the closes taken up are saved together.
    if (m_resuming)
        return;
    m_journal.saveCloses();
    noteFailure();
}

void JournalKeeper::noteFailure()
{
    if (const auto failure = m_journal.takeNewFailure())
        tellLater(*failure, true);
}

ResumePlan JournalKeeper::resumeAtStart(const QStringList& listed, const ListSlot& listSlot)
{
    const JournalReading reading = m_journal.read();
    const ResumePlan plan =
        planResume(reading.entries, listed, m_journal.clock().now(), reading.closes);
    m_resuming = true;
    for (const ResumeAction& a : plan.actions)
        carryOut(a, listSlot);
    // Written even when nothing changed, so a damaged journal is told once.
    // The blocks and closes are written together, then the closes go out.
    m_control.takeUpCloses(plan.closes);
    m_journal.replaceAll(plan.journal);
    m_resuming = false;
    noteFailure();
    writeOwedCloses(plan);
    const QString report = journalReport(reading, plan);
    if (!report.isEmpty())
        tellLater(report, false);
    return plan;
}

void JournalKeeper::carryOut(const ResumeAction& a, const ListSlot& listSlot)
{
    switch (a.kind) {
    case ResumeAction::Kind::Resume:
        listSlot(a.slot, a.station);
        m_control.resumeBlock(a.slot, a.minutes, a.seconds, a.wrap, a.card);
        // The next tick falls where it would have fallen had no server stopped.
        m_ticks.stop(a.slot);
        m_ticks.startIn(a.slot, a.msToNextTick);
        break;
    case ResumeAction::Kind::RestoreStopped:
        // As the failed tick left it: numbers frozen, the slot red, no
        // countdown; the time stop or a new opening takes it from there.
        listSlot(a.slot, a.station);
        m_view.showTime(a.slot, QString::number(a.minutes), QString::number(a.seconds));
        m_view.showReachable(a.slot, false);
        m_control.holdOpen(a.slot, a.station);
        break;
    case ResumeAction::Kind::EndNow:
        listSlot(a.slot, a.station);
        m_view.showTime(a.slot, QStringLiteral("--"), QStringLiteral("--"));
        break;
    case ResumeAction::Kind::EndElsewhere:
    case ResumeAction::Kind::Close:
        break;
    }
}

void JournalKeeper::writeOwedCloses(const ResumePlan& plan)
{
    // Per station, the slots whose block its close ends (-1 for one owed
    // since the last run), and those of them shown ended on the board.
    struct Ended {
        QList<int> all;
        QList<int> shown;
    };
    QHash<QString, Ended> ended;
    for (const ResumeAction& a : plan.actions) {
        if (!a.writeStation)
            continue;
        if (a.kind == ResumeAction::Kind::EndNow)
            ended[a.station].shown << a.slot;
        if (a.kind == ResumeAction::Kind::EndNow || a.kind == ResumeAction::Kind::EndElsewhere ||
            a.kind == ResumeAction::Kind::Close)
            ended[a.station].all << a.slot;
    }
    QPointer<JournalKeeper> self(this);
    m_control.writeOwedCloses([self, ended](const QString& station, const IoResult& written) {
        if (!self)
            return;
        const Ended of = ended.value(station);
        for (int slot : of.shown)
            self->m_view.showReachable(slot, written.ok());
        for (int slot : of.all)
            emit self->endWritten(slot, written.ok());
    });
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
