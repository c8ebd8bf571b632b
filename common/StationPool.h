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

private:
    std::shared_ptr<Share> m_share;
    int m_timeoutMs;
    QHash<QString, StationQueue*> m_queues;
};

} // namespace quendrix
