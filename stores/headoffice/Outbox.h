#pragma once

#include "Result.h"
#include "SqliteFile.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace quendrix {

// One row waiting in the ledger's outbox, with what it stands for: a booking
// (its detail row and the calendar day of its day key) or an event.
struct OutboxRow {
    qint64 seq = 0;
    bool booking = false;
    QString dayKey;
    QString localDate; // a booking's yyyy-MM-dd, empty when unknown
    QString start;     // a booking's start time text
    QString kind;      // a booking's usage kind, an event's kind code
    QString station;
    std::optional<int> minutes;
    std::optional<double> cost;
    QString timeUtc; // an event's
    std::optional<int> slot;
    QString note;
};

struct OutboxBatch {
    QList<OutboxRow> rows; // in sequence order
    qint64 lastSeq() const { return rows.isEmpty() ? 0 : rows.constLast().seq; }
};

// The shipper's own connection to the ledger file: it reads what waits and
// marks what head office has committed. Its writes are short transactions,
// so a booking on the counter's connection waits for them at most a moment.
class Outbox {
public:
    explicit Outbox(QString ledgerPath, int busyTimeoutMs = sqliteBusyTimeoutMs);
    ~Outbox();
    Outbox(const Outbox&) = delete;
    Outbox& operator=(const Outbox&) = delete;

    // The oldest rows not yet sent, at most limit.
    Result<OutboxBatch> waiting(int limit);
    // How many rows wait.
    Result<qint64> waitingCount();
    // Marks every waiting row up to lastSeq as sent at sentUtc, in one
    // transaction. Rows are numbered in commit order, so these are exactly
    // the rows of the batch read.
    Result<> markSent(qint64 lastSeq, const QString& sentUtc);

private:
    Result<> open();

    QString m_path;
    int m_busyTimeoutMs;
    QString m_connection;
    QSqlDatabase m_db;
};

} // namespace quendrix
