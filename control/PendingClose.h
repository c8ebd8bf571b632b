#pragma once

#include <QString>

namespace quendrix {

// A line 5 "0" the server owes a station: not yet confirmed by the station.
struct PendingClose {
    enum class Kind {
        Opening, // an opening that may have reached it was never booked: undo it
        Stop,    // the operator's time stop
        End,     // the end of time: "0", then "--" in lines 6 and 7
    };
    QString station;
    Kind kind = Kind::Stop;

    bool operator==(const PendingClose&) const = default;
};

} // namespace quendrix
