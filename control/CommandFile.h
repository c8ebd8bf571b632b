#pragma once

#include "CommandProtocol.h"
#include "IoResult.h"

#include <QList>
#include <QString>
#include <atomic>

namespace quendrix {

class Share;

// The one way the server changes a station's command file: the given lines,
// in order, written in place from the first byte that changes
// (Share::putLines), so an order the station cleared meanwhile stays
// cleared. The whole update runs as one job on the station's queue, so
// nothing else of that station runs in between and the UI thread never
// waits on the network.
class CommandFile {
public:
    // The file's lines under the writer's name.
    static constexpr int closeLine = command::closeLine;
    static constexpr int shutDownLine = command::shutDownLine;
    static constexpr int logOffLine = command::logOffLine;
    static constexpr int openFlagLine = command::openFlagLine;
    static constexpr int secondsLine = command::secondsLine;
    static constexpr int minutesLine = command::minutesLine;

    // The update itself, as the station's queue runs it. A name that could
    // change what a path names is refused before any path is formed.
    static IoResult run(Share& share, const QString& stationName, const QList<LinePut>& puts);
    // Reads the open flag back and, only when it reads "1", writes "0"
    // there: afterwards the station is closed either way. It reads only
    // once no earlier write there can still land (Share::settleEarlierWrites),
    // and fails, nothing written, until then. The data
    // of a success is "1" when the station was found open, else "0".
    static IoResult closeIfOpen(Share& share, const QString& stationName);
    // The end of a block, as one job so nothing of the station runs in
    // between: the open flag "0", then, when its time ran out, "--" in the
    // time lines, never after a failed first update. flagWritten is set as
    // soon as the "0" is saved, for whoever hears of the job only later.
    static IoResult endBlock(Share& share, const QString& stationName, bool timeUsedUp,
                             std::atomic<bool>& flagWritten);
    // "\\" + name + the command file's tail.
    static QString path(const QString& stationName);
};

} // namespace quendrix
