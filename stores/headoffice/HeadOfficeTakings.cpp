#include "HeadOfficeTakings.h"

#include "HeadOfficeSchema.h"
#include "SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace quendrix {

std::variant<HeadOfficeTakings, TakingsError>
headOfficeTakingsOf(QSqlDatabase& db, const QDate& from, const QDate& to, const QUuid& cafe)
{
    if (to < from)
        return TakingsError{TakingsError::Kind::RangeEndsBeforeStart, rangeEndsBeforeStartText()};
    // One pass over the range of the daily rollup gives the four groupings;
    // GROUPING tells which one a row belongs to (a bit set for each column
    // summed over).
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT GROUPING(local_date, kind, station, cafe_id), local_date, kind, station, "
                  "max(cafe_name), sum(blocks), sum(minutes), sum(amount) "
                  "FROM %1 WHERE local_date BETWEEN ?::date AND ?::date %2"
                  "GROUP BY GROUPING SETS ((local_date), (kind), (station), (cafe_id))")
                  .arg(QLatin1String(headoffice::dailyTable),
                       cafe.isNull() ? QString() : QStringLiteral("AND cafe_id = ?::uuid ")));
    q.addBindValue(from.toString(Qt::ISODate));
    q.addBindValue(to.toString(Qt::ISODate));
    if (!cafe.isNull())
        q.addBindValue(cafe.toString(QUuid::WithoutBraces));
    if (!q.exec())
        return TakingsError{TakingsError::Kind::Ledger, sqlErrorText(q.lastError())};
    HeadOfficeTakings out;
    out.report.from = from;
    out.report.to = to;
    while (q.next()) {
        const Takings t{q.value(5).toLongLong(), q.value(6).toLongLong(), q.value(7).toDouble()};
        switch (q.value(0).toInt()) {
        case 0b0111: // per day
            out.report.byDay[q.value(1).toDate()] += t;
            out.report.total += t;
            break;
        case 0b1011:
            out.report.byKind[q.value(2).toString()] += t;
            break;
        case 0b1101:
            out.report.byStation[q.value(3).toString()] += t;
            break;
        case 0b1110:
            out.byCafe[q.value(4).toString()] += t;
            break;
        default:
            break;
        }
    }
    return out;
}

std::variant<QList<LedgerEvent>, QString> headOfficeEventsOf(QSqlDatabase& db,
                                                             const QDateTime& from,
                                                             const QDateTime& to, int limit,
                                                             bool* more, const QUuid& cafe)
{
    *more = false;
    // Times travel as text in UTC both ways, so neither side's time zone
    // (nor the driver's reading of timestamptz) moves them.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT to_char(time_utc AT TIME ZONE 'UTC', "
                             "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), day_key, kind, station, slot, "
                             "minutes, cost, note, cafe_name, seq FROM %1 "
                             "WHERE time_utc >= ?::timestamptz AND time_utc < ?::timestamptz %2"
                             "ORDER BY time_utc, cafe_id, seq LIMIT ?")
                  .arg(QLatin1String(headoffice::eventsTable),
                       cafe.isNull() ? QString() : QStringLiteral("AND cafe_id = ?::uuid ")));
    q.addBindValue(eventTimeText(from));
    q.addBindValue(eventTimeText(to));
    if (!cafe.isNull())
        q.addBindValue(cafe.toString(QUuid::WithoutBraces));
    q.addBindValue(qint64(limit) + 1);
    if (!q.exec())
        return sqlErrorText(q.lastError());
    QList<LedgerEvent> events;
    while (q.next()) {
        if (events.size() == limit) {
            *more = true;
            break;
        }
        const auto kind = eventKindFromCode(q.value(2).toString());
        if (!kind)
            continue;
        LedgerEvent e;
        e.id = q.value(9).toLongLong();
        e.time = eventTimeFromText(q.value(0).toString());
        e.dayKey = q.value(1).toString();
        e.kind = *kind;
        e.station = q.value(3).toString();
        if (!q.value(4).isNull())
            e.slot = q.value(4).toInt();
        if (!q.value(5).isNull())
            e.minutes = q.value(5).toInt();
        if (!q.value(6).isNull())
            e.cost = q.value(6).toDouble();
        e.text = q.value(7).toString();
        e.cafe = q.value(8).toString();
        events << std::move(e);
    }
    return events;
}

std::variant<QList<HeadOfficeCafe>, QString> headOfficeCafesOf(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT cafe_id, max(cafe_name) FROM %1 GROUP BY cafe_id "
                               "ORDER BY 2, 1")
                    .arg(QLatin1String(headoffice::dailyTable))))
        return sqlErrorText(q.lastError());
    QList<HeadOfficeCafe> cafes;
    while (q.next())
        cafes << HeadOfficeCafe{QUuid(q.value(0).toString()), q.value(1).toString()};
    return cafes;
}

namespace {
// The takings and the events of the local days from to to into reading.
std::variant<HeadOfficeReading, QString> readRange(QSqlDatabase& db, const QDate& from,
                                                   const QDate& to, const QUuid& cafe,
                                                   int maxEvents, HeadOfficeReading reading)
{
    auto takings = headOfficeTakingsOf(db, from, to, cafe);
    if (auto* failed = std::get_if<TakingsError>(&takings))
        return failed->text;
    reading.takings = std::move(std::get<HeadOfficeTakings>(takings));
    auto events =
        headOfficeEventsOf(db, QDateTime(from, QTime(0, 0)), QDateTime(to.addDays(1), QTime(0, 0)),
                           maxEvents, &reading.eventsCut, cafe);
    if (auto* failed = std::get_if<QString>(&events))
        return *failed;
    reading.events = std::move(std::get<QList<LedgerEvent>>(events));
    return reading;
}
} // namespace

std::variant<HeadOfficeReading, QString> readHeadOffice(const HeadOfficeTarget& target,
                                                        const QDate& from, const QDate& to,
                                                        const QUuid& cafe, int maxEvents)
{
    using Result = std::variant<HeadOfficeReading, QString>;
    // A connection belongs to the thread that made it: a name per thread.
    const QString name =
        QStringLiteral("head-office-reports-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
    if (QString error = target.addConnection(name); !error.isEmpty())
        return Result(std::in_place_index<1>, std::move(error));
    Result result(std::in_place_index<1>);
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.open()) {
            result.emplace<1>(sqlErrorText(db.lastError()));
        } else {
            auto cafes = headOfficeCafesOf(db);
            if (QString* error = std::get_if<QString>(&cafes)) {
                result.emplace<1>(std::move(*error));
            } else {
                HeadOfficeReading reading;
                reading.cafes = std::move(std::get<QList<HeadOfficeCafe>>(cafes));
                result = readRange(db, from, to, cafe, maxEvents, std::move(reading));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace quendrix
