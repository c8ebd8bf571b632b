#include "TakingsReport.h"

#include "DayKeyDates.h"
#include "Ledger.h"
#include "ServerTexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <limits>

namespace quendrix {

namespace {
constexpr qint64 kLastAuto = std::numeric_limits<qint64>::max();

// Rows of one day key from fromAuto up to (not including) toAuto, and the day
// they belong to (none: no one knows).
struct Span {
    QString key;
    qint64 fromAuto = 0;
    qint64 toAuto = kLastAuto;
    std::optional<QDate> date;
};

struct DatedFrom {
    qint64 firstAuto;
    QDate date;
};

QString sqlError(const QSqlQuery& query)
{
    const QString text = query.lastError().text().trimmed();
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

// The spans of one key: each dated booking starts a span of its day; rows
// booked under the key before the first dated one share that first day.
// Neighbours of one day are one span.
QList<Span> spansOf(const QString& key, const QList<DatedFrom>& dated,
                    const RegionalSettings& regional)
{
    if (dated.isEmpty())
        return {{key, 0, kLastAuto, dateOfDayKey(key, regional)}};
    QList<Span> spans;
    for (const DatedFrom& d : dated) {
        if (!spans.isEmpty() && spans.last().date == d.date)
            continue;
        if (!spans.isEmpty())
            spans.last().toAuto = d.firstAuto;
        spans.append({key, spans.isEmpty() ? 0 : d.firstAuto, kLastAuto, d.date});
    }
    return spans;
}

TakingsError ledgerFailed(QString text)
{
    return {TakingsError::Kind::Ledger, std::move(text)};
}

class Summer {
public:
    Summer(TakingsReport& report)
        : m_report(report)
    {
    }

    // Runs query (rows: key, kind, station, blocks, minutes, amount) and adds
    // every row to the day of dayOf(key).
    QString add(QSqlQuery& query, const std::function<std::optional<QDate>(const QString&)>& dayOf)
    {
        if (!query.exec())
            return sqlError(query);
        while (query.next()) {
            const Takings t{query.value(3).toLongLong(), query.value(4).toLongLong(),
                            query.value(5).toDouble()};
            const std::optional<QDate> day = dayOf(query.value(0).toString());
            if (!day) {
                m_report.undated += t;
                continue;
            }
            m_report.byDay[*day] += t;
            m_report.byKind[query.value(1).toString()] += t;
            m_report.byStation[query.value(2).toString()] += t;
            m_report.total += t;
        }
        return {};
    }

private:
    TakingsReport& m_report;
};
} // namespace

TakingsBars takingsBars(const TakingsReport& report)
{
    using Step = TakingsBars::Step;
    TakingsBars bars;
    if (!report.from.isValid() || !report.to.isValid() || report.to < report.from)
        return bars;
    const qint64 days = report.from.daysTo(report.to) + 1;
    const int months =
        (report.to.year() - report.from.year()) * 12 + report.to.month() - report.from.month() + 1;
    bars.step = days <= 62 ? Step::Day : months <= 36 ? Step::Month : Step::Year;
    const auto startOf = [&](const QDate& d) {
        switch (bars.step) {
        case Step::Day:
            return d;
        case Step::Month:
            return QDate(d.year(), d.month(), 1);
        case Step::Year:
            break;
        }
        return QDate(d.year(), 1, 1);
    };
    const auto next = [&](const QDate& d) {
        switch (bars.step) {
        case Step::Day:
            return d.addDays(1);
        case Step::Month:
            return d.addMonths(1);
        case Step::Year:
            break;
        }
        return d.addYears(1);
    };
    for (QDate d = startOf(report.from); d <= report.to; d = next(d)) {
        bars.starts << d;
        bars.amounts << 0.0;
    }
    // Each day's sum goes whole into its bar, in date order.
    qsizetype bar = 0;
    for (auto it = report.byDay.cbegin(); it != report.byDay.cend(); ++it) {
        const QDate start = startOf(it.key());
        while (bar + 1 < bars.starts.size() && bars.starts[bar] < start)
            ++bar;
        if (bars.starts.value(bar) == start)
            bars.amounts[bar] += it.value().amount;
    }
    return bars;
}

QString rangeEndsBeforeStartText()
{
    return endBeforeStartText;
}

std::variant<TakingsReport, TakingsError>
takingsOf(Ledger& ledger, const QDate& from, const QDate& to, const RegionalSettings& regional)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return TakingsError{TakingsError::Kind::RangeEndsBeforeStart, rangeEndsBeforeStartText()};
    if (const LedgerResult opened = ledger.open(); !opened.ok())
        return ledgerFailed(opened.error);
    QSqlDatabase db = QSqlDatabase::database(ledger.connectionName(), false);
    QSqlQuery query(db);
    query.setForwardOnly(true);

    // The calendar days the bookings recorded, per key, in booking order.
    QHash<QString, QList<DatedFrom>> dated;
    if (!query.exec(QStringLiteral(
            "SELECT DateDay, LocalDate, FirstAuto FROM DayDates ORDER BY DateDay, FirstAuto")))
        return ledgerFailed(sqlError(query));
    while (query.next()) {
        dated[query.value(0).toString()].append(
            {query.value(2).toLongLong(),
             QDate::fromString(query.value(1).toString(), Qt::ISODate)});
    }
    if (!query.exec(QStringLiteral("SELECT DateDay FROM SumDays")))
        return ledgerFailed(sqlError(query));
    QStringList keys;
    while (query.next())
        keys << query.value(0).toString();

    TakingsReport report;
    report.from = from;
    report.to = to;
    const auto inRange = [&](const std::optional<QDate>& d) { return d && *d >= from && *d <= to; };
    // Keys whose rows are all of one day in the range are summed in one
    // query; the rare key of several days is summed span by span.
    QHash<QString, QDate> whole;
    QList<Span> parts;
    for (const QString& key : std::as_const(keys)) {
        const QList<Span> spans = spansOf(key, dated.value(key), regional);
        if (spans.size() == 1 && !spans[0].date)
            report.undatedKeys << key;
        if (spans.size() == 1 && inRange(spans[0].date)) {
            whole.insert(key, *spans[0].date);
            continue;
        }
        for (const Span& span : spans) {
            if (inRange(span.date) || !span.date)
                parts << span;
        }
    }

    Summer summer(report);
    if (!whole.isEmpty()) {
        QJsonArray list;
        for (auto it = whole.cbegin(); it != whole.cend(); ++it)
            list.append(it.key());
        // One pass over the index DetailTotals, key after key, already in
        // the order of the groups.
        query.prepare(QStringLiteral(
            "SELECT DateDay2, KandOperation, Computer, count(*), sum(TimeOperation), total(Cost) "
            "FROM DetailDays INDEXED BY DetailTotals WHERE DateDay2 IN (SELECT value FROM "
            "json_each(?)) GROUP BY DateDay2, KandOperation, Computer"));
        query.addBindValue(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
        const QString error = summer.add(
            query, [&](const QString& key) -> std::optional<QDate> { return whole.value(key); });
        if (!error.isEmpty())
            return ledgerFailed(error);
    }
    for (const Span& span : std::as_const(parts)) {
        query.prepare(QStringLiteral(
            "SELECT DateDay2, KandOperation, Computer, count(*), sum(TimeOperation), total(Cost) "
            "FROM DetailDays WHERE DateDay2 = ? AND Auto >= ? AND Auto < ? "
            "GROUP BY KandOperation, Computer"));
        query.addBindValue(span.key);
        query.addBindValue(span.fromAuto);
        query.addBindValue(span.toAuto);
        const QString error =
            summer.add(query, [&](const QString&) -> std::optional<QDate> { return span.date; });
        if (!error.isEmpty())
            return ledgerFailed(error);
    }
    return report;
}

} // namespace quendrix
