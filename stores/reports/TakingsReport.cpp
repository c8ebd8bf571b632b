#include "TakingsReport.h"

#include "DayKeyDates.h"
#include "LedgerTotals.h"
#include "ServerTexts.h"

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

// The spans of one key: each dated booking starts a span of its day; rows
// booked under the key before the first dated one share that first day.
// Neighbours of one day are one span.
QList<Span> spansOf(const QString& key, const QList<KeyDay>& dated,
                    const RegionalSettings& regional)
{
    if (dated.isEmpty())
        return {{key, 0, kLastAuto, dateOfDayKey(key, regional)}};
    QList<Span> spans;
    for (const KeyDay& d : dated) {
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

// Adds a sum to its day, or to the undated ones when no one knows its day.
void addSum(TakingsReport& report, const DetailSum& sum, const std::optional<QDate>& day)
{
    const Takings t{sum.blocks, sum.minutes, sum.amount};
    if (!day) {
        report.undated += t;
        return;
    }
    report.byDay[*day] += t;
    report.byKind[sum.kind] += t;
    report.byStation[sum.station] += t;
    report.total += t;
}
} // namespace

TakingsBars::Step takingsBarStep(const QDate& from, const QDate& to)
{
    using Step = TakingsBars::Step;
    const qint64 days = from.daysTo(to) + 1;
    const int months = (to.year() - from.year()) * 12 + to.month() - from.month() + 1;
    return days <= 62 ? Step::Day : months <= 36 ? Step::Month : Step::Year;
}

TakingsBars takingsBars(const TakingsReport& report)
{
    using Step = TakingsBars::Step;
    TakingsBars bars;
    if (!report.from.isValid() || !report.to.isValid() || report.to < report.from)
        return bars;
    bars.step = takingsBarStep(report.from, report.to);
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
    LedgerTotals totals(ledger);
    // The calendar days the bookings recorded, per key, in booking order.
    QHash<QString, QList<KeyDay>> dated;
    if (QString error = totals.keyDays(&dated); !error.isEmpty())
        return ledgerFailed(std::move(error));
    QStringList keys;
    if (QString error = totals.dayKeys(&keys); !error.isEmpty())
        return ledgerFailed(std::move(error));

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

    QString error = totals.sumsOfKeys(
        whole.keys(), [&](const DetailSum& sum) { addSum(report, sum, whole.value(sum.dayKey)); });
    for (qsizetype i = 0; error.isEmpty() && i < parts.size(); ++i) {
        const Span& span = parts[i];
        error = totals.sumsOfSpan(span.key, span.fromAuto, span.toAuto,
                                  [&](const DetailSum& sum) { addSum(report, sum, span.date); });
    }
    if (!error.isEmpty())
        return ledgerFailed(std::move(error));
    return report;
}

} // namespace quendrix
