#pragma once

#include "StationPool.h"

#include <QStringList>

namespace quendrix::test {

// Every request sent so far to these stations has been answered and its
// answer handled. Read from the stations' own queues, the ones the program
// runs, so whatever an answer sends on (an unknown opening being undone, a
// probe) is waited for too.
inline bool answered(StationPool& pool, const QStringList& stations)
{
    for (const QString& station : stations)
        if (!station.isEmpty() && pool.queue(station).pending() > 0)
            return false;
    return true;
}

// The same for the stations a board lists (the real one or a fake: anything
// with stationName(slot) for its slots, twelve unless it has slotCount()).
template <typename Board> bool answered(StationPool& pool, const Board& board)
{
    int listed = 12;
    if constexpr (requires { board.slotCount(); })
        listed = board.slotCount();
    QStringList stations;
    for (int slot = 0; slot < listed; ++slot)
        stations << board.stationName(slot);
    return answered(pool, stations);
}

} // namespace quendrix::test
