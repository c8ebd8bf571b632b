#pragma once

#include "IoResult.h"

#include <QList>
#include <QString>

namespace quendrix {

class Share;

// One line of the command file and the text it gets.
struct LinePut {
    int index = 0;
    QString text;
};

// The one way the server changes a station's command file: load it whole,
// put the given lines in order, save it whole. The whole read-modify-write
// runs as one job on the station's queue, so nothing else of that station
// runs in between and the UI thread never waits on the network.
class CommandFile {
public:
    // The orders' lines, the open flag, and the lines the countdown writes.
    static constexpr int closeLine = 0;
    static constexpr int shutDownLine = 2;
    static constexpr int logOffLine = 3;
    static constexpr int openFlagLine = 5;
    static constexpr int secondsLine = 6;
    static constexpr int minutesLine = 7;

    // The update itself, as the worker runs it. A name that could change what
    // a path names is refused before any path is formed.
    static IoResult run(Share& share, const QString& stationName, const QList<LinePut>& puts);
    // Reads the open flag back and, only when it reads "1", saves the file
    // with "0" there: afterwards the station is closed either way. The data
    // of a success is "1" when the station was found open, else "0".
    static IoResult closeIfOpen(Share& share, const QString& stationName);
    // "\\" + name + the command file's tail.
    static QString path(const QString& stationName);
};

} // namespace quendrix
