#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace quendrix {

// How often a station may type a wrong card number. The freeWrong-th wrong
// number within the window makes the station wait firstWaitMs, each next
// one twice as long as the one before, until the wrong numbers leave the
// window. A right number clears the station.
class GuessBound {
public:
    static constexpr int freeWrong = 5;
    static constexpr qint64 windowMs = 10 * 60 * 1000;
    static constexpr qint64 firstWaitMs = 30 * 1000;
    static constexpr qint64 longestWaitMs = 60 * 60 * 1000;

    // Milliseconds the station must still wait at nowMs (steady time); 0: it may try.
    qint64 waitMs(const QString& station, qint64 nowMs) const;
    // A wrong number at nowMs; returns the wait it starts (0 within the free ones).
    qint64 wrong(const QString& station, qint64 nowMs);
    void right(const QString& station) { m_stations.remove(station); }
    // The stations waiting now, for the board.
    QList<QString> waiting(qint64 nowMs) const;

private:
    struct Station {
        QList<qint64> wrongAt;
        qint64 until = 0;
    };
    QHash<QString, Station> m_stations;
};

} // namespace quendrix
