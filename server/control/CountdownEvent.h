#pragma once

#include <QMetaType>
#include <QString>

namespace quendrix {

// One change of a slot's countdown, as others may follow it (a journal of
// running blocks, for instance). minutes, seconds and wrap are the countdown's
// numbers after the change; they are meaningless for Ended and Stopped.
struct CountdownEvent {
    enum class Kind {
        Opened,  // a block was opened (or reopened over a running one)
        Resumed, // a block carried on from a known point
        Ticked,  // one second went off; the block goes on
        Ended,   // the end-of-time tick: the block is over
        Stopped, // the operator's time stop
        Failed,  // a write to the station failed: the countdown stopped, labels frozen
    };

    Kind kind = Kind::Opened;
    int slot = 0;
    QString station; // the slot's station name at the moment of the change
    int minutes = 0;
    int seconds = 0;
    bool wrap = false;
    int blockMinutes = 0; // Opened only: the block's length
};

} // namespace quendrix

Q_DECLARE_METATYPE(quendrix::CountdownEvent)
