#include "ResumePlan.h"

#include "OwedCloses.h"

#include <algorithm>

namespace quendrix {

qint64 ticksToEnd(int minutes, int seconds)
{
    // After a tick that shows M and S the end comes S ticks later down to 0,
    // then M wraps of 60 ticks, then the tick that finds M at -1.
    return 60 * qint64(minutes) + seconds + 1;
}

namespace {
// A block that was counting down: the ticks missed while the server was
// away are counted off; it ends now if they reach its end, else it goes on
// from where they leave it and stays in the journal.
void carryOn(const JournalEntry& e, const QDateTime& now, ResumeAction& a, ResumePlan& plan)
{
    // A tick stamped slightly ahead of the clock counts as just made.
    const qint64 elapsedMs = std::max<qint64>(0, e.lastTick.msecsTo(now));
    const qint64 missed = elapsedMs / 1000;
    const qint64 left = ticksToEnd(e.minutes, e.seconds);
    if (missed >= left) {
        a.kind = ResumeAction::Kind::EndNow;
        return;
    }
    a.kind = ResumeAction::Kind::Resume;
    a.msToNextTick = int(1000 - elapsedMs % 1000);
    if (missed > 0) {
        // The state the countdown would show after the missed ticks;
        // 0 seconds is shown for a whole tick with the wrap flag set.
        const qint64 after = left - missed - 1;
        a.minutes = int(after / 60);
        a.seconds = int(after % 60);
        a.wrap = a.seconds == 0;
    }
    JournalEntry kept = e;
    kept.minutes = a.minutes;
    kept.seconds = a.seconds;
    kept.wrap = a.wrap;
    kept.lastTick = e.lastTick.addSecs(missed);
    plan.journal.append(kept);
}

// What becomes of one journalled block.
ResumeAction actionFor(const JournalEntry& e, const QStringList& listed, const QDateTime& now,
                       ResumePlan& plan)
{
    ResumeAction a;
    a.slot = e.slot;
    a.station = e.station;
    a.minutes = e.minutes;
    a.seconds = e.seconds;
    a.wrap = e.wrap;
    a.card = e.card;
    if (e.phase == JournalEntry::Phase::Opening) {
        // Never confirmed, never booked: whatever it did, it is undone.
        a.kind = ResumeAction::Kind::Close;
        a.owed = PendingClose::Kind::Opening;
    } else if (listed.value(e.slot) != e.station) {
        a.kind = ResumeAction::Kind::EndElsewhere;
    } else if (e.phase == JournalEntry::Phase::Stopped) {
        a.kind = ResumeAction::Kind::RestoreStopped;
        plan.journal.append(e);
    } else {
        carryOn(e, now, a, plan);
    }
    return a;
}

// An end or a close is written to its station unless a block the plan keeps
// runs there; until the station confirms it, it is owed.
void owePlannedCloses(ResumePlan& plan)
{
    using Kind = ResumeAction::Kind;
    for (ResumeAction& a : plan.actions) {
        if (a.kind != Kind::EndNow && a.kind != Kind::EndElsewhere && a.kind != Kind::Close)
            continue;
        a.writeStation =
            std::none_of(plan.journal.cbegin(), plan.journal.cend(),
                         [&](const JournalEntry& k) { return k.station == a.station; });
        if (a.writeStation) {
            const PendingClose::Kind owed = a.kind == Kind::EndNow ? PendingClose::Kind::End
                                            : a.kind == Kind::EndElsewhere
                                                ? PendingClose::Kind::Stop
                                                : a.owed;
            OwedCloses::merge(plan.closes, {a.station, owed});
        }
    }
}
} // namespace

ResumePlan planResume(const QList<JournalEntry>& entries, const QStringList& listed,
                      const QDateTime& now, const QList<PendingClose>& closes)
{
    ResumePlan plan;
    for (const PendingClose& c : closes) {
        ResumeAction a;
        a.kind = ResumeAction::Kind::Close;
        a.slot = -1;
        a.station = c.station;
        a.owed = c.kind;
        plan.actions.append(a);
    }
    for (const JournalEntry& e : entries)
        plan.actions.append(actionFor(e, listed, now, plan));
    owePlannedCloses(plan);
    return plan;
}

} // namespace quendrix
