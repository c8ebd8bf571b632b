#include "CardListReport.h"

#include "PaperReport.h"
#include "ServerTexts.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace quendrix {

namespace {
// Band heights, in millimetres.
constexpr double titleBandMm = 3.6;
constexpr double headerBandMm = 4.0;
constexpr double lineBandMm = 7.6;
constexpr double footerBandMm = reportFooterMm;

using Mm = Millimetres;
constexpr Qt::Alignment atLeft = paperLeft;
constexpr Qt::Alignment atRight = paperRight;

void paintLine(QPainter& p, const Mm& mm, double top, const CardListRow& row)
{
    const double h = lineBandMm;
    // The silver rule: 106 underscores 3.3 mm below the band's top, cut to its width.
    p.save();
    p.setFont(reportFont(10));
    p.setPen(QColor(192, 192, 192));
    const QRectF ruleRect = mm.rect(-2.0, top + 3.3, 196.5, h);
    p.setClipRect(ruleRect);
    p.drawText(ruleRect, atLeft, QString(106, QLatin1Char('_')));
    p.restore();

    p.setPen(Qt::black);
    p.setFont(reportFont(12));
    // Labels sized to their text, ending at the given position.
    auto labelEndingAt = [&](double rightMm, const QString& text) {
        p.drawText(mm.rect(rightMm - 60.0, top, 60.0, h), atRight, text);
    };
    p.drawText(mm.rect(182.2, top, 11.6, h), atLeft, row.autoText);
    labelEndingAt(168.3, kindText);
    p.drawText(mm.rect(132.3, top, 21.8, h), atRight, row.kind);
    labelEndingAt(121.0, durationText);
    p.drawText(mm.rect(99.2, top, 9.9, h), atRight, row.minutes);
    labelEndingAt(99.2, minuteText);
    labelEndingAt(66.5, numberText);
    p.drawText(mm.rect(20.2, top, 39.0, h), atLeft, row.num);
}

} // namespace

CardListReport::CardListReport(QList<CardListRow> rows, QString printedDate)
    : m_rows(std::move(rows))
    , m_printedDate(std::move(printedDate))
{
}

void CardListReport::setUpPage(QPrinter* printer)
{
    setUpReportPage(printer);
}

int CardListReport::linesOnPage(int pageIndex, double printableHeightMm)
{
    // The title band opens the first page only; the column header opens every page.
    const double top = (pageIndex == 0 ? titleBandMm : 0.0) + headerBandMm;
    const double room = printableHeightMm - footerBandMm - top;
    // A tenth of a micrometre of slack for the sums of decimal band heights.
    return std::max(1, int(std::floor(room / lineBandMm + 1e-6)));
}

int CardListReport::print(QPrinter* printer) const
{
    if (m_rows.isEmpty())
        return 0;
    const Mm mm(printer);
    const QRectF paper = printer->pageLayout().paintRect(QPageLayout::Millimeter);
    const double heightMm = paper.height();
    const double widthMm = paper.width();
    QPainter p;
    if (!p.begin(printer))
        return 0;
    int page = 0;
    qsizetype next = 0;
    while (next < m_rows.size()) {
        if (page > 0)
            printer->newPage();
        double top = (page == 0 ? titleBandMm : 0.0) + headerBandMm;
        const int lines = linesOnPage(page, heightMm);
        for (int i = 0; i < lines && next < m_rows.size(); ++i, ++next) {
            paintLine(p, mm, top, m_rows.at(next));
            top += lineBandMm;
        }
        ++page;
        paintReportFooter(p, mm, heightMm - footerBandMm, widthMm, m_printedDate, page);
    }
    p.end();
    return page;
}

} // namespace quendrix
