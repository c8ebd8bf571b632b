#include "JournalKeeper.h"

#include "BlockJournal.h"
#include "CommandFile.h"
#include "JournalReport.h"
#include "Messages.h"
#include "SlotControl.h"
#include "SlotView.h"
#include "StationPool.h"
#include "TickSource.h"

#include <QPointer>
#include <QTimer>

namespace quendrix {

JournalKeeper::JournalKeeper(BlockJournal& journal, SlotControl& control, SlotView& view,
                             TickSource& ticks, StationPool& pool, Messages& messages,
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
}

void JournalKeeper::record(const CountdownEvent& e)
{
    using Kind = CountdownEvent::Kind;
    switch (e.kind) {
    case Kind::Opened:
    case Kind::Ticked:
        m_journal.recordRunning(e.slot, e.station, e.minutes, e.seconds, e.wrap);
        break;
    case Kind::Resumed:
        // At start the journal is written once, with the time of the tick
        // each block would have made, not the time it was taken up again.
        if (!m_resuming)
            m_journal.recordRunning(e.slot, e.station, e.minutes, e.seconds, e.wrap);
        break;
    case Kind::Failed:
        m_journal.recordStopped(e.slot, e.station, e.minutes, e.seconds, e.wrap);
        break;
    case Kind::Ended:
    case Kind::Stopped:
        m_journal.forget(e.slot);
        break;
    }
    if (const auto failure = m_journal.takeNewFailure())
        tellLater(*failure, true);
}

ResumePlan JournalKeeper::resumeAtStart(const QStringList& listed, const ListSlot& listSlot)
{
    using Kind = ResumeAction::Kind;
    const JournalReading reading = m_journal.read();
    const ResumePlan plan = planResume(reading.entries, listed, m_journal.clock().now());
    m_resuming = true;
    for (const ResumeAction& a : plan.actions) {
        switch (a.kind) {
        case Kind::Resume:
            listSlot(a.slot, a.station);
            m_control.resumeBlock(a.slot, a.minutes, a.seconds, a.wrap);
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
            break;
        case Kind::EndNow:
            listSlot(a.slot, a.station);
            m_view.showTime(a.slot, QStringLiteral("--"), QStringLiteral("--"));
            endOnStation(a);
            break;
        case Kind::EndElsewhere:
            endOnStation(a);
            break;
        }
    }
    m_resuming = false;
    // Written even when nothing changed, so a damaged journal is told once.
    m_journal.replaceAll(plan.journal);
    if (const auto failure = m_journal.takeNewFailure())
        tellLater(*failure, true);
    const QString report = journalReport(reading, plan);
    if (!report.isEmpty())
        tellLater(report, false);
    return plan;
}

void JournalKeeper::endOnStation(const ResumeAction& a)
{
    if (!a.writeStation)
        return;
    const QString station = a.station;
    const bool ranOut = a.kind == ResumeAction::Kind::EndNow;
    const int slot = a.slot;
    QPointer<JournalKeeper> self(this);
    // As the end of time writes it: the flag first, then "--" in lines 6
    // and 7, in one request so nothing of this station runs between them.
    m_pool.queue(station).submit(
        [station, ranOut](Share& share) {
            const IoResult flag = CommandFile::run(
                share, station, {{SlotControl::openFlagLine, QStringLiteral("0")}});
            if (!flag.ok() || !ranOut)
                return flag;
            return CommandFile::run(share, station,
                                    {{CommandFile::secondsLine, QStringLiteral("--")},
                                     {CommandFile::minutesLine, QStringLiteral("--")}});
        },
        [self, slot, ranOut](const IoResult& written) {
            if (!self)
                return;
            if (ranOut)
                self->m_view.showReachable(slot, written.ok());
            emit self->endWritten(slot, written.ok());
        });
}

void JournalKeeper::tellLater(const QString& text, bool asError)
{
    // Never from inside a tick: the box waits for its OK in a loop of its own.
    QTimer::singleShot(0, this, [this, text, asError] {
        if (asError)
            m_messages.error(m_view.messageParent(), text);
        else
            m_messages.say(m_view.messageParent(), text);
    });
}

} // namespace quendrix
