#pragma once

#include "CommandProtocol.h"
#include "IoResult.h"

#include <QString>
#include <optional>

namespace quendrix::station {

// What the station makes of one reading of its command file. The server owns
// lines 5 to 7; lines 0, 2 and 3 carry its orders.
struct CommandState {
    enum Order {
        Close = command::closeLine,
        ShutDown = command::shutDownLine,
        LogOff = command::logOffLine,
    };

    bool open = false;
    // Line 5 reads "0": the server closed the station (not a bad file).
    bool closedByServer = false;
    // Seconds left (line 7 minutes, line 6 seconds) when both lines hold a
    // number the server can write; otherwise unknown. Read whatever line 5 says.
    std::optional<int> secondsLeft;
    bool close = false;
    bool shutDown = false;
    bool logOff = false;
    // Why the station is locked, in words for the log; empty when open.
    QString why;

    bool hasOrder() const { return close || shutDown || logOff; }
    bool operator==(const CommandState&) const = default;
};

// A missing or unreadable file locks the station, as does a line 5 that is
// neither "0" nor "1" (the why says which).
CommandState readCommandState(const IoResult& file);

// "14:09" for 849 seconds, "--:--" when unknown.
QString timeText(std::optional<int> secondsLeft);

} // namespace quendrix::station
