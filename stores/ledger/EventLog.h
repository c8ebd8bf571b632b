#pragma once

#include "LedgerEvent.h"

#include <QObject>
#include <QTimer>

namespace quendrix {

class Clock;
class Ledger;
class RegionalSettings;

// The events log's way in for everything but a booking (whose event goes in
// the booking's own transaction). An event is stamped and queued at once, and
// the queue is written a moment later in one transaction on the ledger's
// connection, so a tick that records an event never waits for the disk, and
// twelve slots ending in the same second cost one commit.
class EventLog : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultDelayMs = 200;
    // What waits is kept through failures up to this many events; older ones
    // go first, and the log (standard error) says so with the ledger's
    // reason, and how many were lost once a write succeeds again.
    static constexpr int maxPending = 10000;

    EventLog(Ledger& ledger, const Clock& clock, const RegionalSettings& regional,
             int delayMs = defaultDelayMs, QObject* parent = nullptr);
    // Writes what still waits.
    ~EventLog() override;

    // The event with the clock's time and the day key of that moment.
    LedgerEvent stamped(EventKind kind) const;
    // Stamps the event unless it has a time, and queues it.
    void record(LedgerEvent event);
    // Writes what waits now, in one transaction; on failure it stays queued
    // for the next write, and the reason goes to the log.
    QString flush();
    int pending() const { return int(m_pending.size()); }
    // Hands what waits to a transaction of someone else's (a booking's);
    // putBack returns them, in front of anything recorded since, when that
    // transaction failed.
    QList<LedgerEvent> takePending();
    void putBack(QList<LedgerEvent> events);

signals:
    void written(int count);
    void writeFailed(const QString& error);

private:
    // Drops the oldest of what waits beyond maxPending, and says so.
    void keepWithinCap();

    Ledger& m_ledger;
    const Clock& m_clock;
    const RegionalSettings& m_regional;
    QList<LedgerEvent> m_pending;
    QTimer m_timer;
    QString m_lastError; // the ledger's last refusal, empty after a good write
    int m_dropped = 0;   // events lost to the cap since the last good write
};

} // namespace quendrix
