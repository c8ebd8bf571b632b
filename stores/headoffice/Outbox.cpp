/*
 * Reads the ledger's unsent rows and marks them sent, over an SQLite connection of its own. Each
 * public method first calls open, which makes the connection on first use and reuses it
 * afterwards, so the first call decides which thread it belongs to. A caller takes a batch from
 * waiting, delivers it, and then passes the batch's last sequence number to markSent; until then
 * the same rows are read again.
 */
#include "Outbox.h"

#include "SqlErrorText.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>

namespace quendrix {

namespace {
QString connectionName()
{
    // Qt replaces a connection when its name is added again, so each Outbox needs a different one;
    // the counter is atomic for outboxes made on several threads.
    static std::atomic<quint64> next{1};
    return QStringLiteral("quendrix-outbox-%1").arg(next++);
}

std::optional<int> optionalInt(const QVariant& v)
{
    // toInt turns NULL into 0, which would make an unknown value look like a real zero.
    return v.isNull() ? std::nullopt : std::optional<int>(v.toInt());
}

std::optional<double> optionalDouble(const QVariant& v)
{
    return v.isNull() ? std::nullopt : std::optional<double>(v.toDouble());
}
} // namespace

Outbox::Outbox(QString ledgerPath, int busyTimeoutMs)
    : m_path(std::move(ledgerPath))
    , m_busyTimeoutMs(busyTimeoutMs)
    , m_connection(connectionName())
{
}

Outbox::~Outbox()
{
    if (QSqlDatabase::contains(m_connection)) {
        m_db.close();
        // The member must let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

Result<> Outbox::open()
{
    if (m_db.isOpen())
        return {};
    // A failed open leaves the connection registered, so the next call only tries to open it
    // again.
    if (!QSqlDatabase::contains(m_connection)) {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        // mode=rw: the ledger is never made here.
        m_db.setDatabaseName(QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded) +
                             QStringLiteral("?mode=rw"));
        m_db.setConnectOptions(sqliteConnectOptions(m_busyTimeoutMs));
    }
    if (!m_db.open())
        return fail(sqlErrorText(m_db.lastError()));
    // SQLite keeps this setting per connection, so it is set after each opening.
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return {};
}

Result<OutboxBatch> Outbox::waiting(int limit)
{
    OutboxBatch batch;
    if (Result<> opened = open(); !opened)
        return Failure{opened.error()};
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    // A booking's calendar day: that of the day key's row that was in force
    // when it was booked (the last one made at or before it).
    q.prepare(QStringLiteral(
        "SELECT o.Seq, o.Auto IS NOT NULL, coalesce(d.DateDay2, e.DayKey),"
        " (SELECT LocalDate FROM DayDates WHERE DateDay = d.DateDay2 AND FirstAuto <= d.Auto"
        "  ORDER BY FirstAuto DESC LIMIT 1),"
        " d.StartOperation, coalesce(d.KandOperation, e.Kind), coalesce(d.Computer, e.Station),"
        " coalesce(d.TimeOperation, e.Minutes), coalesce(d.Cost, e.Cost), e.TimeUtc, e.Slot,"
        " e.Note"
        " FROM Outbox o INDEXED BY OutboxWaiting"
        " LEFT JOIN DetailDays d ON d.Auto = o.Auto LEFT JOIN Events e ON e.Id = o.EventId"
        " WHERE o.SentUtc IS NULL ORDER BY o.Seq LIMIT ?"));
    q.addBindValue(limit);
    if (!q.exec())
        return fail(sqlErrorText(q.lastError()));
    while (q.next()) {
        OutboxRow row;
        row.seq = q.value(0).toLongLong();
        row.booking = q.value(1).toBool();
        row.dayKey = q.value(2).toString();
        // With rows for one day key from FirstAuto 10 and 50, booking 30 gets the date of the
        // first and booking 50 that of the second. Without a match the NULL becomes an empty text.
        row.localDate = q.value(3).toString();
        row.start = q.value(4).toString();
        row.kind = q.value(5).toString();
        row.station = q.value(6).toString();
        row.minutes = optionalInt(q.value(7));
        row.cost = optionalDouble(q.value(8));
        row.timeUtc = q.value(9).toString();
        row.slot = optionalInt(q.value(10));
        row.note = q.value(11).toString();
        batch.rows.append(std::move(row));
    }
    return batch;
}

Result<qint64> Outbox::waitingCount()
{
    if (Result<> opened = open(); !opened)
        return Failure{opened.error()};
    QSqlQuery q(m_db);
    // INDEXED BY makes SQLite fail rather than quietly scan the whole table when the index cannot
    // serve the query.
    if (!q.exec(QStringLiteral(
            "SELECT count(*) FROM Outbox INDEXED BY OutboxWaiting WHERE SentUtc IS NULL")) ||
        !q.next())
        return fail(sqlErrorText(q.lastError()));
    return q.value(0).toLongLong();
}

Result<> Outbox::markSent(qint64 lastSeq, const QString& sentUtc)
{
    if (Result<> opened = open(); !opened)
        return opened;
    QSqlQuery q(m_db);
    // Rows already marked keep their first time, so a repeated call changes nothing. After a batch
    // ending at 120, a new row 121 stays waiting.
    q.prepare(QStringLiteral("UPDATE Outbox SET SentUtc = ? WHERE SentUtc IS NULL AND Seq <= ?"));
    q.addBindValue(sentUtc);
    q.addBindValue(lastSeq);
    if (!q.exec())
        return fail(sqlErrorText(q.lastError()));
    return {};
}

} // namespace quendrix
