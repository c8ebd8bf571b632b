#pragma once

#include "BlockJournal.h"

#include <QStringList>

namespace quendrix {

// What the server does at start with one journalled block.
struct ResumeAction {
    enum class Kind {
        // Same slot, same name: the countdown goes on from minutes/seconds/wrap,
        // its next tick due in msToNextTick.
        Resume,
        // Same slot, same name, stopped by a failed tick: shown frozen again.
        RestoreStopped,
        // Ran out while no server counted: ended as the end of time ends it.
        EndNow,
        // The slot now holds another name or none: the journalled station's
        // open flag is cleared and the operator is told.
        EndElsewhere,
        // A line 5 "0" owed to the station since the last run (an end or a
        // time stop it did not confirm, an opening never booked): written
        // again, and the operator is told.
        Close,
    };
    Kind kind = Kind::Resume;
    int slot = 0;
    QString station;
    int minutes = 0;
    int seconds = 0;
    bool wrap = false;
    int msToNextTick = 1000;
    // False when the same station goes on counting in another slot: ending
    // this one must not clear the flag under that block.
    bool writeStation = true;
    // Close only: what is owed (slot is -1 unless it comes from a slot's
    // opening that was never confirmed).
    PendingClose::Kind owed = PendingClose::Kind::Stop;
    // The prepaid card the journalled block counted down, 0 for a paid block.
    qint64 card = 0;

    bool operator==(const ResumeAction&) const = default;
};

struct ResumePlan {
    QList<ResumeAction> actions;
    // The journal as it stands once the plan is carried out: the blocks that
    // go on, and the closes the stations must still confirm.
    QList<JournalEntry> journal;
    QList<PendingClose> closes;
};

// listed: the station names of slots 0 to 11 as the registry gives them now
// (an empty text for an empty slot; missing lines are empty slots).
// The countdown counts one tick a second; the ticks a stopped server missed
// are taken off as the countdown would have taken them, so a resumed block
// ends exactly when it would have ended had the server never stopped.
ResumePlan planResume(const QList<JournalEntry>& entries, const QStringList& listed,
                      const QDateTime& now, const QList<PendingClose>& closes = {});

// Ticks left until the end-of-time tick, from the countdown's state.
qint64 ticksToEnd(int minutes, int seconds);

} // namespace quendrix
