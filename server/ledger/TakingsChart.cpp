/*
 * Draws a takings report as a bar chart. The report is first reduced to bars with a start date and
 * an amount; one pass over them fills the bar set, the labels and the highest amount, from which
 * the amounts axis then takes its range and number format.
 */
#include "TakingsChart.h"

#include "RegionalSettings.h"
#include "ServerTexts.h"
#include "TakingsReport.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QValueAxis>

namespace quendrix {

namespace {
// The label shows no more than the step needs: 5 March 2024 reads 5/3 by day, 3/2024 by month and
// 2024 by year.
QString barLabel(const QDate& start, TakingsBars::Step step, const QLocale& locale)
{
    switch (step) {
    case TakingsBars::Step::Day:
        return locale.toString(start, QStringLiteral("d/M"));
    case TakingsBars::Step::Month:
        return locale.toString(start, QStringLiteral("M/yyyy"));
    case TakingsBars::Step::Year:
        break;
    }
    return locale.toString(start, QStringLiteral("yyyy"));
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
    QStringList labels;
    double highest = 0;
    // starts and amounts run in parallel: entry i of both describes one bar.
    for (qsizetype i = 0; i < bars.starts.size(); ++i) {
        set->append(bars.amounts[i]);
        labels << barLabel(bars.starts[i], bars.step, locale);
        highest = std::max(highest, bars.amounts[i]);
    }
    auto* series = new QBarSeries;
    series->setBarWidth(0.8);
    series->append(set);
    // The chart takes ownership of the series, which already owns the set.
    chart->addSeries(series);

    auto* days = new QBarCategoryAxis;
    days->append(labels);
    // Many bars: their labels stand upright so none overlaps.
    days->setLabelsAngle(bars.starts.size() > 16 ? -90 : 0);
    days->setGridLineVisible(false);
    // An axis must belong to the chart before a series can be attached to it.
    chart->addAxis(days, Qt::AlignBottom);
    series->attachAxis(days);

    auto* amounts = new QValueAxis;
    // With no takings the range is 0 to 1, as 0 to 0 would leave the axis without height. Rounding
    // to nice numbers can raise the top, so the label format below is chosen from max()
    // afterwards.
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
