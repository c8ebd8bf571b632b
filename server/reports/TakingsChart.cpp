#include "TakingsChart.h"

#include "RegionalSettings.h"
#include "ServerTexts.h"
#include "TakingsReport.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QValueAxis>

namespace quendrix {

namespace {
// Labels under the bars at most, so each has the room of its text.
constexpr qsizetype kMostLabels = 8;

// In the counter's one date form, as the day keys, the tables and the date
// boxes write dates.
QString barLabel(const QDate& start, TakingsBars::Step step, const RegionalSettings& regional)
{
    switch (step) {
    case TakingsBars::Step::Day:
        return regional.dayAndMonth(start);
    case TakingsBars::Step::Month:
        return regional.monthAndYear(start);
    case TakingsBars::Step::Year:
        break;
    }
    return regional.locale().toString(start, QStringLiteral("yyyy"));
}
} // namespace

QChart* makeTakingsChart(const TakingsReport& report, const RegionalSettings& regional,
                         bool rightToLeft)
{
    const TakingsBars bars = takingsBars(report);
    const QLocale locale = regional.locale();
    auto* chart = new QChart;
    chart->setLocale(locale);
    chart->setLocalizeNumbers(true);
    chart->legend()->hide();
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* set = new QBarSet(amountHeaderText);
    set->setColor(QColor(70, 130, 180));
    double highest = 0;
    for (qsizetype i = 0; i < bars.starts.size(); ++i) {
        set->append(bars.amounts[i]);
        highest = std::max(highest, bars.amounts[i]);
    }
    auto* series = new QBarSeries;
    series->setBarWidth(0.8);
    series->append(set);
    chart->addSeries(series);

    // A label under every few bars, level, rather than one under each bar:
    // a month of upright labels needs more room than the window has to give
    // and the chart shortens them to "...". Bar i stands at x = i.
    const qsizetype count = bars.starts.size();
    const qsizetype every = std::max<qsizetype>(1, (count + kMostLabels - 1) / kMostLabels);
    auto* days = new QCategoryAxis;
    days->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    days->setRange(-0.5, std::max<qsizetype>(count, 1) - 0.5);
    days->setStartValue(-0.5);
    for (qsizetype i = 0; i < count; i += every)
        days->append(barLabel(bars.starts[i], bars.step, regional), double(i));
    days->setGridLineVisible(false);
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);

    auto* amounts = new QValueAxis;
    amounts->setRange(0, highest > 0 ? highest : 1);
    amounts->applyNiceNumbers();
    // Whole amounts on a tall scale, one decimal on a short one ("%g" leaves
    // the labels out once the chart localises its numbers).
    amounts->setLabelFormat(amounts->max() >= 10 ? QStringLiteral("%.0f") : QStringLiteral("%.1f"));
    chart->addAxis(amounts, rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    series->attachAxis(amounts);
    return chart;
}

} // namespace quendrix
