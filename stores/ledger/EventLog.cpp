/*
 * Holds events in memory and writes them to the ledger in batches. record queues an event and
 * starts a single-shot timer, whose timeout runs flush; takePending and putBack lend the queue to
 * another transaction. A failed flush keeps the queue but leaves the timer stopped, so the next
 * record, putBack or direct flush makes the next attempt.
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
    // The last write still goes through m_ledger, so the ledger must outlive this object.
    if (!flush().isEmpty())
        qWarning().noquote()
            << QStringLiteral("events log: %1 events never written").arg(pending());
}

LedgerEvent EventLog::stamped(EventKind kind) const
{
    // One reading of the clock serves both fields, so the UTC time and the local day key cannot
    // fall on different sides of midnight.
    const QDateTime now = m_clock.now();
    LedgerEvent event;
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
    m_pending.append(std::move(event));
    keepWithinCap();
    // A running timer is not restarted, so a steady stream cannot put the write off: with a 200 ms
    // delay, events at 0 and 150 ms are both written at about 200.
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
    events.append(m_pending);
    m_pending = std::move(events);
    keepWithinCap();
    if (!m_timer.isActive())
        m_timer.start();
}

void EventLog::keepWithinCap()
{
    const qsizetype over = m_pending.size() - maxPending;
    if (over <= 0)
        return;
    m_pending.remove(0, over);
    // Told when the losses start; their count when the ledger takes events again.
    if (m_dropped == 0) {
        const QString why = m_lastError.isEmpty() ? QStringLiteral("not written yet") : m_lastError;
        qWarning().noquote() << QStringLiteral("events log: more than %1 events wait for the "
                                               "ledger (%2); the oldest are dropped")
                                    .arg(maxPending)
                                    .arg(why);
    }
    m_dropped += int(over);
}

QString EventLog::flush()
{
    m_timer.stop();
    if (m_pending.isEmpty())
        return {};
    const Result<> r = m_ledger.appendEvents(m_pending);
    if (!r.ok()) {
        // The ledger's own failures reach the operator through the bookings;
        // the log keeps its events for the next write.
        qWarning().noquote() << "events log:" << r.error();
        m_lastError = r.error();
        emit writeFailed(r.error());
        return r.error();
    }
    if (m_dropped > 0) {
        qWarning().noquote() << QStringLiteral(
                                    "events log: written again; the %1 oldest events were lost")
                                    .arg(m_dropped);
    }
    m_lastError.clear();
    m_dropped = 0;
    // Counted and cleared before the signal, so an event that a receiver records in response stays
    // in the queue.
    const int count = int(m_pending.size());
    m_pending.clear();
    emit written(count);
    return {};
}

} // namespace quendrix
