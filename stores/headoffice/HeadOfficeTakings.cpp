#include "HeadOfficeTakings.h"

#include "HeadOfficeSchema.h"
#include "SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace quendrix {

namespace {
// A range of days, months or years of a rollup (empty when last < first).
struct Span {
    QDate first;
    QDate last;
};

// The pieces of [from, to] each rollup sums: whole years from the yearly
// rollup, whole months around them from the monthly one, the days at the
// ends from the daily one. Two spans each (before and after the coarser
// piece), one for the years.
struct Pieces {
    Span days[2];
    Span months[2];
    Span years;
};

Pieces piecesOf(const QDate& from, const QDate& to, TakingsBars::Step step)
{
    using Step = TakingsBars::Step;
    const QDate none;
    Pieces p{{{from, to}, {none, none}}, {{none, none}, {none, none}}, {none, none}};
    if (step == Step::Day)
        return p;
    // The whole months: from the first month that starts on or after from,
    // up to (not with) the month that holds to + 1.
    const QDate monthsFrom =
        from.day() == 1 ? from : QDate(from.year(), from.month(), 1).addMonths(1);
    const QDate afterTo = to.addDays(1);
    const QDate monthsEnd(afterTo.year(), afterTo.month(), 1);
    if (monthsFrom >= monthsEnd)
        return p;
    p.days[0] = {from, monthsFrom.addDays(-1)};
    p.days[1] = {monthsEnd, to};
    p.months[0] = {monthsFrom, monthsEnd.addDays(-1)};
    if (step == Step::Month)
        return p;
    const QDate yearsFrom =
        monthsFrom.month() == 1 ? monthsFrom : QDate(monthsFrom.year() + 1, 1, 1);
    const QDate yearsEnd(monthsEnd.year(), 1, 1);
    if (yearsFrom >= yearsEnd)
        return p;
    p.months[0] = {monthsFrom, yearsFrom.addDays(-1)};
    p.months[1] = {yearsEnd, monthsEnd.addDays(-1)};
    p.years = {yearsFrom, yearsEnd.addDays(-1)};
    return p;
}

// A café's name: the one its latest booking day was shipped with (one probe
// of the daily rollup's key).
QString latestCafeName(const QString& id)
{
    return QStringLiteral("(SELECT cafe_name FROM %1 d WHERE d.cafe_id = %2 "
                          "ORDER BY d.local_date DESC LIMIT 1)")
        .arg(QLatin1String(headoffice::dailyTable), id);
}
} // namespace

std::variant<HeadOfficeTakings, TakingsError>
headOfficeTakingsOf(QSqlDatabase& db, const QDate& from, const QDate& to, const QUuid& cafe,
                    TakingsBars::Step step)
{
    if (to < from)
        return TakingsError{TakingsError::Kind::RangeEndsBeforeStart, rangeEndsBeforeStartText()};
    const Pieces pieces = piecesOf(from, to, step);
    // One pass over the rows of the pieces gives the four groupings;
    // GROUPING tells which one a row belongs to (a bit set for each column
    // summed over). The name of each café is read once per café, after.
    const QString cafeFilter = cafe.isNull() ? QString() : QStringLiteral(" AND cafe_id = ?::uuid");
    const auto rollup = [&](const char* table, const char* day, int spans) {
        QString sql = QStringLiteral("SELECT cafe_id, %1 AS day, kind, station, blocks, minutes, "
                                     "amount FROM %2 WHERE (%1 BETWEEN ?::date AND ?::date")
                          .arg(QLatin1String(day), QLatin1String(table));
        if (spans == 2)
            sql += QStringLiteral(" OR %1 BETWEEN ?::date AND ?::date").arg(QLatin1String(day));
        return sql + u')' + cafeFilter;
    };
    QString sql = rollup(headoffice::dailyTable, "local_date", 2);
    if (step != TakingsBars::Step::Day)
        sql += QStringLiteral(" UNION ALL ") + rollup(headoffice::monthlyTable, "first_day", 2);
    if (step == TakingsBars::Step::Year)
        sql += QStringLiteral(" UNION ALL ") + rollup(headoffice::yearlyTable, "first_day", 1);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
                  "SELECT g.*, CASE WHEN g.grouped = 14 THEN %1 END FROM ("
                  "SELECT GROUPING(day, kind, station, cafe_id) AS grouped, day, kind, station, "
                  "cafe_id, sum(blocks), sum(minutes), sum(amount) FROM (%2) r "
                  "GROUP BY GROUPING SETS ((day), (kind), (station), (cafe_id))) g")
                  .arg(latestCafeName(QStringLiteral("g.cafe_id")), sql));
    // An empty span binds no dates: BETWEEN NULL AND NULL holds no row.
    const auto bindSpan = [&](const Span& span) {
        const QVariant null(QMetaType::fromType<QString>());
        q.addBindValue(span.first.isValid() ? QVariant(span.first.toString(Qt::ISODate)) : null);
        q.addBindValue(span.last.isValid() ? QVariant(span.last.toString(Qt::ISODate)) : null);
    };
    const auto bindCafe = [&] {
        if (!cafe.isNull())
            q.addBindValue(cafe.toString(QUuid::WithoutBraces));
    };
    bindSpan(pieces.days[0]);
    bindSpan(pieces.days[1]);
    bindCafe();
    if (step != TakingsBars::Step::Day) {
        bindSpan(pieces.months[0]);
        bindSpan(pieces.months[1]);
        bindCafe();
    }
    if (step == TakingsBars::Step::Year) {
        bindSpan(pieces.years);
        bindCafe();
    }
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
            out.byCafe[q.value(8).toString()] += t;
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
    // Each café's id by a skip along the daily rollup's key (one probe per
    // café, not a walk over every day), then its latest name.
    if (!q.exec(
            QStringLiteral("WITH RECURSIVE c(id) AS ((SELECT cafe_id FROM %1 ORDER BY 1 LIMIT 1) "
                           "UNION ALL SELECT (SELECT cafe_id FROM %1 WHERE cafe_id > c.id "
                           "ORDER BY 1 LIMIT 1) FROM c WHERE c.id IS NOT NULL) "
                           "SELECT id, %2 FROM c WHERE id IS NOT NULL ORDER BY 2, 1")
                .arg(QLatin1String(headoffice::dailyTable),
                     latestCafeName(QStringLiteral("c.id")))))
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
