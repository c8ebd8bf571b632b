#pragma once

#include <QMetaType>
#include <QString>

namespace quendrix {

// One change of a slot's time block, as others may follow it (the journal of
// running blocks, an events log). minutes, seconds and wrap are the
// countdown's numbers after the change; they are meaningless for Ended and
// Stopped and for the answers of stations.
struct CountdownEvent {
    enum class Kind {
        Opened,  // a block was opened (or reopened over a running one); its station not yet told
        Resumed, // a block carried on from a known point
        Ticked,  // one second went off; the block goes on
        Ended,   // the end-of-time tick: the block is over; line 5 "0" is on its way
        Stopped, // the operator's time stop; line 5 "0" is on its way
        Failed,  // the station was lost: the countdown stopped, labels frozen (failure path)

        // What the station answered about the block.
        OpenConfirmed,   // line 5 "1" was written: the block is booked
        OpenFailed,      // line 5 "1" was certainly not written
        OpenUnconfirmed, // no answer in time: line 5 may or may not read "1" (see closing)
        EndConfirmed,    // line 5 "0" was written after an end or a time stop
        LateAnswer,      // a request already counted as unanswered came to its end (ok)
        Resolved,        // an unconfirmed opening was settled: the station is closed (wasOpen)
    };

    Kind kind = Kind::Opened;
    int slot = 0;
    QString station; // the slot's station name at the moment of the change
    int minutes = 0;
    int seconds = 0;
    bool wrap = false;
    int blockMinutes = 0; // Opened only: the block's length
    // OpenUnconfirmed: nothing booked holds the station open, so it is being
    // closed (Resolved follows); false when an earlier booked block holds it.
    bool closing = false;
    bool ok = false;      // LateAnswer: how the request ended after all
    bool wasOpen = false; // Resolved: the station had opened after all and was closed again
    // The countdown runs after the change: false once it ended, was stopped
    // or a failure froze it (a booked block whose station is still open).
    bool counting = false;
    // The prepaid card the block counts down (its Auto), 0 for a paid block.
    qint64 card = 0;
};

} // namespace quendrix

Q_DECLARE_METATYPE(quendrix::CountdownEvent)
