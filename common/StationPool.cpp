/*
 * Gives each station name its own queue over one shared backend, and at the program's end runs the
 * event loop until the requests that must be written are answered or the time is up.
 */
#include "StationPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

namespace quendrix {

StationPool::StationPool(std::shared_ptr<Share> share, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_share(std::move(share))
    , m_timeoutMs(timeoutMs)
{
}

StationQueue& StationPool::queue(const QString& stationName)
{
    // The lookup inserts a null pointer for a new name, so null means not made yet.
    StationQueue*& q = m_queues[stationName];
    if (!q) {
        q = new StationQueue(m_share, m_timeoutMs, this);
        connect(q, &StationQueue::overran, this,
                [this, stationName] { emit stationOverran(stationName); });
    }
    return *q;
}

int StationPool::mustWritePending() const
{
    int n = 0;
    for (const StationQueue* q : m_queues)
        n += q->mustWritePending();
    return n;
}

bool StationPool::drain(int maxMs)
{
    // Dropped first, so that no must-write request spends the time left behind its station's ticks
    // or probes.
    for (StationQueue* q : std::as_const(m_queues))
        q->dropWaitingUnlessMustWrite();
    QDeadlineTimer deadline(maxMs, Qt::PreciseTimer);
    // Wakes the loop at the end of the time allowed, whatever else happens.
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(maxMs);
    while (mustWritePending() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return mustWritePending() == 0;
}

} // namespace quendrix
