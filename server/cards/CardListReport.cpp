#include "CardListReport.h"

#include "ServerTexts.h"

#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace quendrix {

namespace {
// Band heights and the page, in millimetres.
constexpr double titleBandMm = 3.6;
constexpr double headerBandMm = 4.0;
constexpr double lineBandMm = 7.6;
constexpr double footerBandMm = 6.6;
constexpr double marginMm = 10.0;

// Text that reads right to left still goes where the paper says.
constexpr Qt::Alignment atLeft = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop;
constexpr Qt::Alignment atRight = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop;

QFont reportFont(double points)
{
    QFont f(QStringLiteral("Noto Sans Arabic"));
    f.setPointSizeF(points);
    return f;
}

// Converts millimetres to the printer's device units.
class Mm {
public:
    explicit Mm(const QPrinter* printer)
        : m_perMm(printer->resolution() / 25.4)
    {
    }
    double operator()(double mm) const { return mm * m_perMm; }
    QRectF rect(double x, double y, double w, double h) const
    {
        return {(*this)(x), (*this)(y), (*this)(w), (*this)(h)};
    }

private:
    double m_perMm;
};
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

void paintFooter(QPainter& p, const Mm& mm, double top, double widthMm, const QString& date,
                 int pageNumber)
{
    p.setPen(Qt::black);
    p.setFont(reportFont(10));
    p.drawText(mm.rect(1.0, top, widthMm - 1.0, footerBandMm), atLeft,
               printedText + date);
    p.drawText(mm.rect(0.0, top, widthMm, footerBandMm), atRight,
               pageText + QString::number(pageNumber));
}
} // namespace

CardListReport::CardListReport(QList<CardListRow> rows, QString printedDate)
    : m_rows(std::move(rows))
    , m_printedDate(std::move(printedDate))
{
}

void CardListReport::setUpPage(QPrinter* printer)
{
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                       QMarginsF(marginMm, marginMm, marginMm, marginMm),
                                       QPageLayout::Millimeter));
    printer->setCopyCount(1);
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
        paintFooter(p, mm, heightMm - footerBandMm, widthMm, m_printedDate, page);
    }
    p.end();
    return page;
}

} // namespace quendrix
