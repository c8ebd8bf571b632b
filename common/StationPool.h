#pragma once

#include "StationQueue.h"

#include <QHash>
#include <QObject>

namespace quendrix {

// One StationQueue per station name, made on first use. Two slots that list
// the same name share its queue, so that station's requests stay in order.
class StationPool : public QObject {
    Q_OBJECT
public:
    StationPool(std::shared_ptr<Share> share, int timeoutMs, QObject* parent = nullptr);

    StationQueue& queue(const QString& stationName);
    Share& share() const { return *m_share; }
    std::shared_ptr<Share> sharedShare() const { return m_share; }
    int timeoutMs() const { return m_timeoutMs; }

    // At the program's end: the waiting ends, stops and orders are written
    // (each within its usual bounds) while everything else that waits is
    // forgotten. Runs the event loop, so their answers are handled, for at
    // most maxMs. False when some were still unanswered then.
    bool drain(int maxMs);
    // Ends, stops and orders not yet answered, over every station.
    int mustWritePending() const;

signals:
    // A request to this station was still running when its bound passed.
    void stationOverran(const QString& stationName);

private:
    std::shared_ptr<Share> m_share;
    int m_timeoutMs;
    QHash<QString, StationQueue*> m_queues;
};

} // namespace quendrix
