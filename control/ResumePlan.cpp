#include "ResumePlan.h"

#include "StationDues.h"

#include <algorithm>

namespace quendrix {

qint64 ticksToEnd(int minutes, int seconds)
{
    // After a tick that shows M and S the end comes S ticks later down to 0,
    // then M wraps of 60 ticks, then the tick that finds M at -1.
    return 60 * qint64(minutes) + seconds + 1;
}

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
    for (const JournalEntry& e : entries) {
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
            // A tick stamped slightly ahead of the clock counts as just made.
            const qint64 elapsedMs = std::max<qint64>(0, e.lastTick.msecsTo(now));
            const qint64 missed = elapsedMs / 1000;
            const qint64 left = ticksToEnd(e.minutes, e.seconds);
            if (missed >= left) {
                a.kind = ResumeAction::Kind::EndNow;
            } else {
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
        }
        plan.actions.append(a);
    }
    using Kind = ResumeAction::Kind;
    for (ResumeAction& a : plan.actions) {
        if (a.kind != Kind::EndNow && a.kind != Kind::EndElsewhere && a.kind != Kind::Close)
            continue;
        a.writeStation =
            std::none_of(plan.journal.cbegin(), plan.journal.cend(),
                         [&](const JournalEntry& k) { return k.station == a.station; });
        // Owed until the station confirms it.
        if (a.writeStation) {
            const PendingClose::Kind owed = a.kind == Kind::EndNow ? PendingClose::Kind::End
                                            : a.kind == Kind::EndElsewhere
                                                ? PendingClose::Kind::Stop
                                                : a.owed;
            StationDues::merge(plan.closes, {a.station, owed});
        }
    }
    return plan;
}

} // namespace quendrix
