/*
 * Turns a takings report into one SVG text: an axis line, a bar for each entry of takingsBars,
 * then the first and last dates and the highest amount as labels. Bars are scaled so that the
 * highest fills the 200 units of the plot, and positions are mirrored here for right-to-left
 * pages. Without bars the axis is still drawn.
 */
#include "TakingsChart.h"

#include "Html.h"
#include "RegionalSettings.h"

#include <algorithm>

namespace quendrix::web {

namespace {
constexpr double width = 600;
constexpr double height = 200;
constexpr double top = 24;    // room for the highest amount
constexpr double bottom = 24; // room for the first and last dates

QString barLabel(TakingsBars::Step step, const QDate& start, const RegionalSettings& regional)
{
    switch (step) {
    case TakingsBars::Step::Day:
        return regional.shortDate(start);
    case TakingsBars::Step::Month:
        return start.toString(QStringLiteral("MM/yyyy"));
    case TakingsBars::Step::Year:
        return QString::number(start.year());
    }
    return {};
}

// SVG coordinates need a decimal point in whatever language the page is, which QString::number
// gives; amounts meant for reading go through regional instead.
QString number(double v)
{
    return QString::number(v, 'f', 1);
}
} // namespace

QString takingsChartSvg(const TakingsReport& report, const RegionalSettings& regional,
                        bool rightToLeft, const QString& title)
{
    const TakingsBars bars = takingsBars(report);
    const qsizetype n = bars.starts.size();
    // max_element has no element to point at in an empty list, hence the check on n.
    const double highest = n ? *std::max_element(bars.amounts.cbegin(), bars.amounts.cend()) : 0.0;
    QString svg =
        QStringLiteral("<svg class=\"chart\" viewBox=\"0 0 600 %1\" direction=\"ltr\" role=\"img\" "
                       "aria-label=\"%2\" xmlns=\"http://www.w3.org/2000/svg\">")
            .arg(number(height + top + bottom), html(title));
    svg += QStringLiteral("<line x1=\"0\" y1=\"%1\" x2=\"600\" y2=\"%1\" class=\"axis\"/>")
               .arg(number(top + height));
    const double slot = n ? width / double(n) : width;
    // 30 bars get slots of 20 and a gap of 2; 365 get slots of about 1.64 and a gap of 0.41, so a
    // bar keeps at least three quarters of its slot.
    const double gap = std::min(2.0, slot / 4);
    for (qsizetype i = 0; i < n; ++i) {
        const double amount = bars.amounts[i];
        // SVG's y grows downwards, so a bar starts at the axis less its height. When no amount is
        // above 0, the bars are flat and nothing is divided by zero.
        const double h = highest > 0 ? amount / highest * height : 0;
        // With 3 bars a slot is 200 wide: the first starts at 0, or at 400 from right to left.
        const double x = rightToLeft ? width - double(i + 1) * slot : double(i) * slot;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\"><title>%5: "
                              "%6</title></rect>")
                   .arg(number(x + gap / 2), number(top + height - h), number(slot - gap),
                        number(h), html(barLabel(bars.step, bars.starts[i], regional)),
                        html(regional.numberText(amount)));
    }
    if (n > 0) {
        const auto label = [&](qsizetype i, bool atRight) {
            return QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\">%4</text>")
                .arg(atRight ? QStringLiteral("600") : QStringLiteral("0"),
                     number(top + height + 18),
                     atRight ? QStringLiteral("end") : QStringLiteral("start"),
                     html(barLabel(bars.step, bars.starts[i], regional)));
        };
        svg += label(0, rightToLeft);
        // A single bar is both first and last; its date is written once.
        if (n > 1)
            svg += label(n - 1, !rightToLeft);
        svg += QStringLiteral("<text x=\"%1\" y=\"16\" text-anchor=\"%2\">%3</text>")
                   .arg(rightToLeft ? QStringLiteral("600") : QStringLiteral("0"),
                        rightToLeft ? QStringLiteral("end") : QStringLiteral("start"),
                        html(regional.numberText(highest)));
    }
    svg += QLatin1String("</svg>");
    return svg;
}

} // namespace quendrix::web
