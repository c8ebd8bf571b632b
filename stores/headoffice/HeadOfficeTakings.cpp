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
// of the day totals' key).
QString latestCafeName(const QString& id)
{
    return QStringLiteral("(SELECT cafe_name FROM %1 d WHERE d.cafe_id = %2 "
                          "ORDER BY d.local_date DESC LIMIT 1)")
        .arg(QLatin1String(headoffice::dayTotalsTable), id);
}

// The statement of a range's takings and the values for its ?, written in
// the order of the text. Each row: what it sums (0 a day, 1 a café, 2 a
// kind, 3 a station, 4 head office's count of changes), the day, the kind
// or station, blocks, minutes, amount, and a café's name.
class TakingsStatement {
public:
    TakingsStatement(const Pieces& pieces, const QUuid& cafe, TakingsBars::Step step)
        : m_cafe(cafe)
    {
        using Step = TakingsBars::Step;
        const QList<Span> days = step == Step::Day ? QList<Span>{pieces.days[0]}
                                                   : QList<Span>{pieces.days[0], pieces.days[1]};
        // The whole months and years, read once for both groupings below.
        QString coarse;
        if (step != Step::Day) {
            const char* columns =
                "cafe_id, first_day AS day, kind, station, blocks, minutes, amount";
            coarse = QStringLiteral("WITH coarse AS MATERIALIZED (") +
                     rowsOf(headoffice::monthlyTable, columns, "first_day",
                            {pieces.months[0], pieces.months[1]});
            if (step == Step::Year)
                coarse += QStringLiteral(" UNION ALL ") +
                          rowsOf(headoffice::yearlyTable, columns, "first_day", {pieces.years});
            coarse += QStringLiteral(") ");
        }
        const auto andCoarse = [&coarse](const char* columns) {
            return coarse.isEmpty() ? QString()
                                    : QStringLiteral(" UNION ALL SELECT %1 FROM coarse")
                                          .arg(QLatin1String(columns));
        };
        // Days and cafés from the day totals (no kind, no station: a row a
        // café and day); kinds and stations from the daily rollup.
        QString sql =
            coarse +
            QStringLiteral("SELECT t.*, CASE WHEN t.what = 1 THEN %1 END FROM ("
                           "SELECT CASE GROUPING(day, cafe_id) WHEN 1 THEN 0 ELSE 1 END AS what, "
                           "day, NULL::text AS label, cafe_id, sum(blocks)::bigint, "
                           "sum(minutes)::bigint, sum(amount) FROM (")
                .arg(latestCafeName(QStringLiteral("t.cafe_id")));
        sql += rowsOf(headoffice::dayTotalsTable,
                      "cafe_id, local_date AS day, blocks, minutes, amount", "local_date", days);
        sql += andCoarse("cafe_id, day, blocks, minutes, amount");
        sql += QStringLiteral(") a GROUP BY GROUPING SETS ((day), (cafe_id)) UNION ALL "
                              "SELECT CASE GROUPING(kind, station) WHEN 1 THEN 2 ELSE 3 END, "
                              "NULL, coalesce(kind, station), NULL, sum(blocks)::bigint, "
                              "sum(minutes)::bigint, sum(amount) FROM (");
        sql += rowsOf(headoffice::dailyTable, "kind, station, blocks, minutes, amount",
                      "local_date", days);
        sql += andCoarse("kind, station, blocks, minutes, amount");
        sql += QStringLiteral(") b GROUP BY GROUPING SETS ((kind), (station)) UNION ALL "
                              "SELECT 4, NULL, NULL, NULL, coalesce(sum(count), 0)::bigint, "
                              "NULL, NULL FROM %1) t")
                   .arg(QLatin1String(headoffice::changesTable));
        m_sql = std::move(sql);
    }

    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }

private:
    // The rows of a rollup in each span (and of the café), a SELECT each,
    // so each reads its own stretch of the rollup's covering index. An empty
    // span binds no dates: BETWEEN NULL AND NULL holds no row.
    QString rowsOf(const char* table, const char* columns, const char* day,
                   const QList<Span>& spans)
    {
        const QVariant null(QMetaType::fromType<QString>());
        QStringList selects;
        for (const Span& span : spans) {
            QString select =
                QStringLiteral("SELECT %1 FROM %2 WHERE %3 BETWEEN ?::date AND ?::date")
                    .arg(QLatin1String(columns), QLatin1String(table), QLatin1String(day));
            m_values << (span.first.isValid() ? QVariant(span.first.toString(Qt::ISODate)) : null)
                     << (span.last.isValid() ? QVariant(span.last.toString(Qt::ISODate)) : null);
            if (!m_cafe.isNull()) {
                select += QStringLiteral(" AND cafe_id = ?::uuid");
                m_values << m_cafe.toString(QUuid::WithoutBraces);
            }
            selects << select;
        }
        return selects.join(QStringLiteral(" UNION ALL "));
    }

    QUuid m_cafe;
    QString m_sql;
    QVariantList m_values;
};

HeadOfficeTakings takingsFromRows(QSqlQuery& q, const QDate& from, const QDate& to)
{
    HeadOfficeTakings out;
    out.report.from = from;
    out.report.to = to;
    while (q.next()) {
        const Takings t{q.value(4).toLongLong(), q.value(5).toLongLong(), q.value(6).toDouble()};
        switch (q.value(0).toInt()) {
        case 0:
            out.report.byDay[q.value(1).toDate()] += t;
            out.report.total += t;
            break;
        case 1:
            out.byCafe[q.value(7).toString()] += t;
            break;
        case 2:
            out.report.byKind[q.value(2).toString()] += t;
            break;
        case 3:
            out.report.byStation[q.value(2).toString()] += t;
            break;
        case 4:
            out.changes = t.blocks;
            break;
        default:
            break;
        }
    }
    return out;
}
} // namespace

Result<HeadOfficeTakings> headOfficeTakingsOf(HeadOfficeStatements& statements, const QDate& from,
                                              const QDate& to, const QUuid& cafe,
                                              TakingsBars::Step step)
{
    if (to < from)
        return fail(rangeEndsBeforeStartText());
    const TakingsStatement statement(piecesOf(from, to, step), cafe, step);
    const Result<QSqlQuery*> q = statements.run(statement.sql(), statement.values());
    if (!q.ok())
        return fail(q.error());
    return takingsFromRows(**q, from, to);
}

Result<HeadOfficeTakings> headOfficeTakingsOf(QSqlDatabase& db, const QDate& from, const QDate& to,
                                              const QUuid& cafe, TakingsBars::Step step)
{
    HeadOfficeStatements statements(db);
    return headOfficeTakingsOf(statements, from, to, cafe, step);
}

Result<qint64> headOfficeChangesOf(HeadOfficeStatements& statements)
{
    const Result<QSqlQuery*> q =
        statements.run(QStringLiteral("SELECT coalesce(sum(count), 0)::bigint FROM %1")
                           .arg(QLatin1String(headoffice::changesTable)),
                       {});
    if (!q.ok())
        return fail(q.error());
    QSqlQuery& rows = **q;
    if (!rows.next())
        return fail(sqlErrorText(rows.lastError()));
    return rows.value(0).toLongLong();
}

Result<QList<LedgerEvent>> headOfficeEventsOf(HeadOfficeStatements& statements,
                                              const QDateTime& from, const QDateTime& to, int limit,
                                              bool* more, const QUuid& cafe)
{
    *more = false;
    // Times travel as text in UTC both ways, so neither side's time zone
    // (nor the driver's reading of timestamptz) moves them.
    const QString sql =
        QStringLiteral("SELECT to_char(time_utc AT TIME ZONE 'UTC', "
                       "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), day_key, kind, station, slot, "
                       "minutes, cost, note, cafe_name, seq FROM %1 "
                       "WHERE time_utc >= ?::timestamptz AND time_utc < ?::timestamptz %2"
                       "ORDER BY time_utc, cafe_id, seq LIMIT ?")
            .arg(QLatin1String(headoffice::eventsTable),
                 cafe.isNull() ? QString() : QStringLiteral("AND cafe_id = ?::uuid "));
    QVariantList values{eventTimeText(from), eventTimeText(to)};
    if (!cafe.isNull())
        values << cafe.toString(QUuid::WithoutBraces);
    values << qint64(limit) + 1;
    const Result<QSqlQuery*> read = statements.run(sql, values);
    if (!read.ok())
        return fail(read.error());
    QSqlQuery& q = **read;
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

Result<QList<LedgerEvent>> headOfficeEventsOf(QSqlDatabase& db, const QDateTime& from,
                                              const QDateTime& to, int limit, bool* more,
                                              const QUuid& cafe)
{
    HeadOfficeStatements statements(db);
    return headOfficeEventsOf(statements, from, to, limit, more, cafe);
}

Result<QList<HeadOfficeCafe>> headOfficeCafesOf(HeadOfficeStatements& statements)
{
    // Each café's id by a skip along the day totals' key (one probe per
    // café, not a walk over every day), then its latest name.
    const Result<QSqlQuery*> read = statements.run(
        QStringLiteral("WITH RECURSIVE c(id) AS ((SELECT cafe_id FROM %1 ORDER BY 1 LIMIT 1) "
                       "UNION ALL SELECT (SELECT cafe_id FROM %1 WHERE cafe_id > c.id "
                       "ORDER BY 1 LIMIT 1) FROM c WHERE c.id IS NOT NULL) "
                       "SELECT id, %2 FROM c WHERE id IS NOT NULL ORDER BY 2, 1")
            .arg(QLatin1String(headoffice::dayTotalsTable), latestCafeName(QStringLiteral("c.id"))),
        {});
    if (!read.ok())
        return fail(read.error());
    QSqlQuery& q = **read;
    QList<HeadOfficeCafe> cafes;
    while (q.next())
        cafes << HeadOfficeCafe{QUuid(q.value(0).toString()), q.value(1).toString()};
    return cafes;
}

Result<QList<HeadOfficeCafe>> headOfficeCafesOf(QSqlDatabase& db)
{
    HeadOfficeStatements statements(db);
    return headOfficeCafesOf(statements);
}

namespace {
// The cafés, the takings and the events of the local days from to to.
Result<HeadOfficeReading> readRange(QSqlDatabase& db, const QDate& from, const QDate& to,
                                    const QUuid& cafe, int maxEvents)
{
    HeadOfficeStatements statements(db);
    HeadOfficeReading reading;
    auto cafes = headOfficeCafesOf(statements);
    if (!cafes.ok())
        return fail(cafes.error());
    reading.cafes = std::move(cafes).value();
    auto takings = headOfficeTakingsOf(statements, from, to, cafe);
    if (!takings.ok())
        return fail(takings.error());
    reading.takings = std::move(takings).value();
    auto events = headOfficeEventsOf(statements, QDateTime(from, QTime(0, 0)),
                                     QDateTime(to.addDays(1), QTime(0, 0)), maxEvents,
                                     &reading.eventsCut, cafe);
    if (!events.ok())
        return fail(events.error());
    reading.events = std::move(events).value();
    return reading;
}
} // namespace

Result<HeadOfficeReading> readHeadOffice(const HeadOfficeTarget& target, const QDate& from,
                                         const QDate& to, const QUuid& cafe, int maxEvents)
{
    // A connection belongs to the thread that made it: a name per thread.
    const QString name =
        QStringLiteral("head-office-reports-%1").arg(quintptr(QThread::currentThreadId()), 0, 16);
    if (QString error = target.addConnection(name); !error.isEmpty())
        return fail(std::move(error));
    Result<HeadOfficeReading> result = fail(QString());
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        result = db.open() ? readRange(db, from, to, cafe, maxEvents)
                           : Result<HeadOfficeReading>(fail(sqlErrorText(db.lastError())));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace quendrix
