/*
 * Gathers events in memory and writes them to the ledger in batches. The first event recorded
 * starts a one-shot timer and later ones do not push it back, so a steady stream is still written.
 * A caller can also take the waiting events out and hand them back.
 */
#include "EventLog.h"

#include "Clock.h"
#include "Ledger.h"
#include "RegionalSettings.h"

#include <QDebug>
#include <utility>

namespace quendrix {

EventLog::EventLog(Ledger& ledger, const Clock& clock, const RegionalSettings& regional,
                   int delayMs, QObject* parent)
    : QObject(parent)
    , m_ledger(ledger)
    , m_clock(clock)
    , m_regional(regional)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(delayMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
}

EventLog::~EventLog()
{
    flush();
}

LedgerEvent EventLog::stamped(EventKind kind) const
{
    const QDateTime now = m_clock.now();
    LedgerEvent event;
    // At UTC+3, 00:30 on 2 March is stored as 21:30 on 1 March, with the day key of 2 March.
    event.time = now.toUTC();
    event.dayKey = m_regional.shortDate(now.date());
    event.kind = kind;
    return event;
}

void EventLog::record(LedgerEvent event)
{
    if (!event.time.isValid()) {
        const LedgerEvent now = stamped(event.kind);
        event.time = now.time;
        event.dayKey = now.dayKey;
    }
    if (m_pending.size() >= maxPending)
        m_pending.removeFirst();
    m_pending.append(std::move(event));
    if (!m_timer.isActive())
        m_timer.start();
}

QList<LedgerEvent> EventLog::takePending()
{
    m_timer.stop();
    return std::exchange(m_pending, {});
}

void EventLog::putBack(QList<LedgerEvent> events)
{
    if (events.isEmpty())
        return;
    // Events put back are older than those recorded since, so they go in front; the limit then
    // drops the oldest.
    events.append(m_pending);
    m_pending = std::move(events);
    while (m_pending.size() > maxPending)
        m_pending.removeFirst();
    if (!m_timer.isActive())
        m_timer.start();
}

QString EventLog::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return {};
    const LedgerResult r = m_ledger.appendEvents(m_pending);
    if (!r.ok()) {
        // The ledger's own failures reach the operator through the bookings;
        // the log keeps its events for the next write.
        qWarning().noquote() << "events log:" << r.error;
        // After a failure the timer stays stopped until the next event is recorded or put back.
        emit writeFailed(r.error);
        return r.error;
    }
    const int count = int(m_pending.size());
    m_pending.clear();
    emit written(count);
    return {};
}

} // namespace quendrix
