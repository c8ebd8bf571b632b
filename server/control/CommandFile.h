#pragma once

#include "StationQueue.h"

#include <QList>
#include <QString>

namespace quendrix {

class Share;
class StationPool;

// One line of the command file and the text it gets.
struct LinePut {
    int index = 0;
    QString text;
};

// The one way the server changes a station's command file: load it whole,
// put the given lines in order, save it whole. The whole read-modify-write
// runs as one job on the station's worker, so nothing else of that station
// runs in between and the UI thread never waits on the network.
class CommandFile {
public:
    // Lines written by the countdown; a waiting tick may give way to a newer one.
    static constexpr int secondsLine = 6;
    static constexpr int minutesLine = 7;
    static constexpr int openFlagLine = 5;

    explicit CommandFile(StationPool& pool);

    // Queues an update that is never dropped or merged: orders, the open
    // flag, the end of time. done is called on the UI thread.
    void update(const QString& stationName, QList<LinePut> puts, StationQueue::Done done);
    // Queues a countdown tick (lines 6 and 7). If the station's newest waiting
    // request is also a tick, it is replaced and its done gets Superseded.
    void updateTick(const QString& stationName, const QString& seconds, const QString& minutes,
                    StationQueue::Done done);

    // The update itself, as the worker runs it. A name that could change what
    // a path names is refused before any path is formed.
    static IoResult run(Share& share, const QString& stationName, const QList<LinePut>& puts);
    // Reads the open flag back and, only when it reads "1", saves the file
    // with "0" there: afterwards the station is closed either way. The data
    // of a success is "1" when the station was found open, else "0".
    static IoResult closeIfOpen(Share& share, const QString& stationName);
    // "\\" + name + the command file's tail.
    static QString path(const QString& stationName);

private:
    void submit(const QString& stationName, QList<LinePut> puts, StationQueue::Done done,
                const QString& replaceKey);

    StationPool& m_pool;
};

} // namespace quendrix
