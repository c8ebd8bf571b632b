#pragma once

#include "CommandFile.h"
#include "StationPool.h"

namespace quendrix::test {

// A command file update queued on its station as the slot handlers queue
// theirs: CommandFile::run as one job. A slot's ticks pass their tick key, so
// a waiting tick gives way to the next one.
inline void queueUpdate(StationPool& pool, const QString& station, QList<LinePut> puts,
                        StationQueue::Done done, const QString& replaceKey = {})
{
    pool.queue(station).submit([station, puts = std::move(puts)](
                                   Share& share) { return CommandFile::run(share, station, puts); },
                               std::move(done), replaceKey);
}

// A tick's lines 6 and 7.
inline QList<LinePut> tickLines(const QString& seconds, const QString& minutes)
{
    return {{CommandFile::secondsLine, seconds}, {CommandFile::minutesLine, minutes}};
}

} // namespace quendrix::test
