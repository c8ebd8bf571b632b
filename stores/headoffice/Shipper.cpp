#include "Shipper.h"

#include "Clock.h"
#include "HeadOfficeSchema.h"
#include "SqlErrorText.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <atomic>

namespace quendrix {

namespace {
QString connectionName()
{
    static std::atomic<quint64> next{1};
    return QStringLiteral("quendrix-headoffice-%1").arg(next++);
}

// Values as SQL literals, escaped by the driver of the connection.
class Literals {
public:
    explicit Literals(const QSqlDriver* driver)
        : m_driver(driver)
    {
    }
    QString text(const QString& value) const
    {
        if (value.isNull())
            return QStringLiteral("NULL");
        QSqlField field(QString(), QMetaType::fromType<QString>());
        field.setValue(value);
        return m_driver->formatValue(field);
    }
    static QString number(const std::optional<int>& value)
    {
        return value ? QString::number(*value) : QStringLiteral("NULL");
    }
    static QString number(const std::optional<double>& value)
    {
        // Shortest text that reads back as the same double.
        return value ? QString::number(*value, 'g', QLocale::FloatingPointShortest)
                     : QStringLiteral("NULL");
    }

private:
    const QSqlDriver* m_driver;
};

QString orNull(const QString& text)
{
    return text.isEmpty() ? QString() : text;
}
} // namespace

Shipper::Shipper(QString ledgerPath, CafeIdentity cafe, HeadOfficeTarget target, const Clock& clock,
                 int batch, QObject* parent)
    : QObject(parent)
    , m_cafe(std::move(cafe))
    , m_target(std::move(target))
    , m_clock(clock)
    , m_batch(batch)
    , m_outbox(std::move(ledgerPath))
    , m_connection(connectionName())
{
    qRegisterMetaType<HeadOfficeStatus>();
}

Shipper::~Shipper()
{
    dropConnection();
}

void Shipper::dropConnection()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

Result<> Shipper::connect()
{
    if (QSqlDatabase::contains(m_connection) &&
        QSqlDatabase::database(m_connection, false).isOpen())
        return {};
    dropConnection();
    if (const QString error = m_target.addConnection(m_connection); !error.isEmpty())
        return quendrix::fail(error);
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    if (!db.open()) {
        // libpq's text names the server and the reason (a refused password
        // included), never the password itself.
        const QString error = QStringLiteral("Head office %1: %2")
                                  .arg(m_target.shown(), sqlErrorText(db.lastError()));
        db = QSqlDatabase();
        dropConnection();
        return quendrix::fail(error);
    }
    return {};
}

namespace {
// The batch's rows as VALUES tuples, bookings and events apart, each row
// headed by its café and its global id.
struct ValueRows {
    QStringList bookings;
    QStringList events;
};

ValueRows valueRows(const OutboxBatch& batch, const CafeIdentity& cafe, const Literals& l)
{
    const QString cafeValues =
        QStringLiteral("'%1'::uuid, ").arg(cafe.id.toString(QUuid::WithoutBraces)) +
        l.text(cafe.name);
    ValueRows out;
    for (const OutboxRow& r : batch.rows) {
        const QString head = QStringLiteral("(%1, %2, ").arg(cafeValues).arg(r.seq);
        const QStringList values =
            r.booking ? QStringList{l.text(r.dayKey),
                                    r.localDate.isEmpty()
                                        ? QStringLiteral("NULL")
                                        : l.text(r.localDate) + QStringLiteral("::date"),
                                    l.text(r.start),
                                    Literals::number(r.minutes),
                                    l.text(r.kind),
                                    Literals::number(r.cost),
                                    l.text(r.station)}
                      : QStringList{l.text(r.timeUtc) + QStringLiteral("::timestamptz"),
                                    l.text(orNull(r.dayKey)),
                                    l.text(r.kind),
                                    l.text(orNull(r.station)),
                                    Literals::number(r.slot),
                                    Literals::number(r.minutes),
                                    Literals::number(r.cost),
                                    l.text(orNull(r.note))};
        (r.booking ? out.bookings : out.events) << head + values.join(QLatin1String(", ")) + u')';
    }
    return out;
}
} // namespace

Result<> Shipper::send(const OutboxBatch& batch)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const ValueRows rows = valueRows(batch, m_cafe, Literals(db.driver()));
    QSqlQuery q(db);
    const auto fail = [&](const QSqlQuery& failed) {
        const QString error = QStringLiteral("Head office %1: %2")
                                  .arg(m_target.shown(), sqlErrorText(failed.lastError()));
        q.exec(QStringLiteral("ROLLBACK"));
        return quendrix::fail(error);
    };
    // Head office refuses a café that another counter's role sends for (a
    // copied café id) before any row is skipped as already there.
    if (!q.exec(QStringLiteral("BEGIN")) ||
        !q.exec(QStringLiteral("SELECT quendrix.claim_cafe('%1'::uuid)")
                    .arg(m_cafe.id.toString(QUuid::WithoutBraces))))
        return fail(q);
    // A row head office already has (sent before a kill took the mark) is
    // skipped: its global id is the tables' only key. Naming it as the
    // conflict's target would need a right to read it, which counters lack.
    const auto insert = [&](const char* table, const char* columns, const QStringList& values) {
        return values.isEmpty() ||
               q.exec(QStringLiteral("INSERT INTO %1 (cafe_id, cafe_name, seq, %2) VALUES %3 "
                                     "ON CONFLICT DO NOTHING")
                          .arg(QLatin1String(table), QLatin1String(columns), values.join(u',')));
    };
    if (!insert(headoffice::bookingsTable,
                "day_key, local_date, start_time, minutes, kind, cost, station", rows.bookings) ||
        !insert(headoffice::eventsTable,
                "time_utc, day_key, kind, station, slot, minutes, cost, note", rows.events))
        return fail(q);
    if (!q.exec(QStringLiteral("COMMIT")))
        return fail(q);
    return {};
}

Result<int> Shipper::shipOnce()
{
    const Result<OutboxBatch> waiting = m_outbox.waiting(m_batch);
    if (!waiting)
        return quendrix::fail(waiting.error());
    const OutboxBatch& batch = *waiting;
    if (batch.rows.isEmpty())
        return 0;
    if (const Result<> connected = connect(); !connected.ok())
        return quendrix::fail(connected.error());
    if (const Result<> sent = send(batch); !sent.ok()) {
        // The next round starts on a fresh connection.
        dropConnection();
        return quendrix::fail(sent.error());
    }
    if (const Result<> marked =
            m_outbox.markSent(batch.lastSeq(), m_clock.now().toUTC().toString(Qt::ISODateWithMs));
        !marked)
        return quendrix::fail(marked.error());
    return int(batch.rows.size());
}

void Shipper::start()
{
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        QObject::connect(m_timer, &QTimer::timeout, this, &Shipper::round);
    }
    m_timer->start(0);
}

void Shipper::stop()
{
    if (m_timer)
        m_timer->stop();
    dropConnection();
}

void Shipper::round()
{
    const Result<int> shipped = shipOnce();
    const Result<qint64> waiting = m_outbox.waitingCount();
    report(waiting ? *waiting : -1, shipped ? waiting.error() : shipped.error());
    if (!shipped) {
        m_timer->start(m_retryMs);
        m_retryMs = std::min(m_retryMs * 2, longestRetryMs);
        return;
    }
    m_retryMs = firstRetryMs;
    // A full batch: more may wait, go on at once.
    m_timer->start(shipped.value() == m_batch ? 0 : idleMs);
}

void Shipper::report(qint64 waiting, const QString& error)
{
    HeadOfficeStatus next = m_status;
    next.waiting = waiting;
    next.error = error;
    if (waiting == 0 && error.isEmpty())
        next.inStepUntil = m_clock.now();
    if (next == m_status)
        return;
    // Only a change of state is news; the moment of being in step moves on
    // every quiet round and alone is not.
    const bool news = next.waiting != m_status.waiting || next.error != m_status.error ||
                      !m_status.inStepUntil.isValid();
    m_status = next;
    if (news)
        emit statusChanged(m_status);
}

} // namespace quendrix
