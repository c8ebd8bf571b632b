#include "UnconfirmedOpens.h"

#include "CommandFile.h"
#include "StationPool.h"

#include <QPointer>
#include <algorithm>

namespace quendrix {

UnconfirmedOpens::UnconfirmedOpens(StationPool& pool, HoldOf holdOf, QObject* parent)
    : QObject(parent)
    , m_pool(pool)
    , m_holdOf(std::move(holdOf))
{
    // Soon after a failed attempt, and less often where the stations are
    // known to be slow (a second at the usual bound).
    m_retry.setInterval(std::max(1, pool.timeoutMs() / 2));
    connect(&m_retry, &QTimer::timeout, this, &UnconfirmedOpens::attemptAll);
}

void UnconfirmedOpens::add(const QString& station)
{
    if (!m_stations.contains(station)) {
        m_stations.insert(station, false);
        emit added(station);
    }
    if (!m_retry.isActive())
        m_retry.start();
    attempt(station);
}

void UnconfirmedOpens::drop(const QString& station)
{
    if (!m_stations.remove(station))
        return;
    if (m_stations.isEmpty())
        m_retry.stop();
    emit settled(station);
}

void UnconfirmedOpens::tryNow(const QString& station)
{
    attempt(station);
}

void UnconfirmedOpens::attemptAll()
{
    for (const QString& station : m_stations.keys())
        attempt(station);
}

void UnconfirmedOpens::attempt(const QString& station)
{
    auto it = m_stations.find(station);
    if (it == m_stations.end() || it.value())
        return;
    switch (m_holdOf(station)) {
    case Hold::Held:
        drop(station);
        return;
    case Hold::Pending:
        return; // after the opening's answer, at the next retry
    case Hold::Free:
        break;
    }
    it.value() = true;
    // Queued behind everything sent to the station so far, and ahead of
    // anything sent later: an opening made after this one is never undone.
    StationQueue::Request request;
    request.job = [station](Share& share) { return CommandFile::closeIfOpen(share, station); };
    request.done = [self = QPointer(this), station](const IoResult& r) {
        if (!self)
            return;
        auto it = self->m_stations.find(station);
        if (it == self->m_stations.end())
            return; // settled meanwhile
        if (!r.ok()) {
            it.value() = false; // the next retry tries again
            return;
        }
        self->drop(station);
        emit self->resolved(station, r.data == "1");
    };
    request.mustWrite = true;
    m_pool.queue(station).submit(std::move(request));
}

} // namespace quendrix
