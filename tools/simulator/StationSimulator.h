#pragma once

#include "Result.h"

#include <QString>
#include <QStringList>

namespace quendrix::setup {

// Stands in for the client program of one station in a local-folder tree:
// keeps the connection marker there and reports every change the server
// makes to the command file. Driven by poll(), so tests need no timers.
class StationSimulator {
public:
    StationSimulator(QString netRoot, QString stationName);

    // Makes the client folder if it is missing and writes the marker.
    Result<> start();
    // Puts the marker back if it went missing (or says why it could not) and
    // returns one text per change of the command file's lines since the
    // last poll.
    QStringList poll();
    // Takes the marker away: the station goes unreachable.
    void stop();

    QString markerPath() const;
    QString commandPath() const;

private:
    QString m_netRoot;
    QString m_name;
    QStringList m_lines;
    bool m_seen = false;
    bool m_unreadable = false;
};

} // namespace quendrix::setup
