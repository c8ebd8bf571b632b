#include "StationPool.h"

namespace quendrix {

StationPool::StationPool(std::shared_ptr<Share> share, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_share(std::move(share))
    , m_timeoutMs(timeoutMs)
{
}

StationQueue& StationPool::queue(const QString& stationName)
{
    StationQueue*& q = m_queues[stationName];
    if (!q)
        q = new StationQueue(m_share, m_timeoutMs, this);
    return *q;
}

} // namespace quendrix
