/*
 * Prints a table over as many pages as it needs, its columns running from the right edge to the
 * left. print turns the cells into texts once, measures the columns over all rows, and then fills
 * page after page, so the columns line up throughout. The helpers take millimetres from the top
 * left of the printable area, and Millimetres turns these into the printer's units.
 */
#include "TableReport.h"

#include "BidiText.h"
#include "PaperReport.h"
#include "RegionalSettings.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace quendrix {

namespace {
// Holds both lines of paintTitle, which end at 7.5 + 6.0 = 13.5 mm.
constexpr double titleBandMm = 14.0;
constexpr double lineMm = 6.0;
constexpr double padMm = 1.2;
constexpr double cellPoints = 9;

// Widths in millimetres that fill the page: each column as wide as its widest
// text, none wider than half the page, then scaled to the page's width.
QList<double> columnWidths(const ReportTable& table, const QList<QStringList>& texts,
                           const QFontMetricsF& metrics, const Millimetres& mm, double pageMm)
{
    QList<double> widths;
    for (qsizetype c = 0; c < table.headers.size(); ++c) {
        double widest = metrics.horizontalAdvance(table.headers[c]);
        for (const QStringList& row : texts)
            widest = std::max(widest, metrics.horizontalAdvance(row.value(c)));
        // Dividing by the units of one millimetre brings the measured text to millimetres. On a
        // 190 mm page a 45 mm text needs 47.4, and a 200 mm one is held to 95.
        widths << std::min(widest / mm(1.0) + 2 * padMm, pageMm / 2);
    }
    double sum = 0;
    for (double w : widths)
        sum += w;
    // Those two add up to 142.4 and grow to about 63.2 and 126.8. The sum is not zero, as print
    // turns away a table without headers.
    for (double& w : widths)
        w *= pageMm / sum;
    return widths;
}

// Every cell as printed, an isolated text where it keeps its own reading order.
QList<QStringList> printedTexts(const ReportTable& table, const RegionalSettings& regional)
{
    QList<QStringList> texts;
    texts.reserve(table.rows.size());
    for (const QVariantList& row : table.rows) {
        QStringList cells;
        for (qsizetype c = 0; c < row.size(); ++c) {
            const QString text = displayText(row[c], regional);
            // Isolated before measuring, so the text measured is the one painted.
            cells << (keepsOwnReadingOrder(table, int(c), row[c]) ? isolatedText(text) : text);
        }
        texts << cells;
    }
    return texts;
}

// One line of cells from the right edge leftwards; numbers at the far (left) end.
void paintCells(QPainter& p, const Millimetres& mm, double paperWidth, const QList<double>& widths,
                double top, const QStringList& cells, const QVariantList* values)
{
    double right = paperWidth;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        const double w = widths[c];
        const QRectF cell = mm.rect(right - w + padMm, top + 0.8, w - 2 * padMm, lineMm);
        // The head passes no values, so its cells all stand at the right, even over numbers.
        const bool number = values && isNumberCell(values->value(c));
        // Columns held to half a page or scaled down may be narrower than their text, which then
        // ends in an ellipsis.
        const QString text =
            p.fontMetrics().elidedText(cells.value(c), Qt::ElideRight, int(cell.width()));
        p.drawText(cell, number ? paperLeft : paperRight, text);
        right -= w;
    }
}

// The first page's title band: the title, and the subtitle under it.
void paintTitle(QPainter& p, const Millimetres& mm, double width, const QString& title,
                const QString& subtitle)
{
    QFont titleFont = reportFont(13);
    titleFont.setBold(true);
    p.setPen(Qt::black);
    p.setFont(titleFont);
    p.drawText(mm.rect(0, 0, width, 7.5), paperRight, title);
    p.setFont(reportFont(10));
    p.drawText(mm.rect(0, 7.5, width, 6.0), paperRight, subtitle);
}
} // namespace

TableReport::TableReport(ReportTable table, QString subtitle, QString printedDate,
                         const RegionalSettings& regional)
    : m_table(std::move(table))
    , m_subtitle(std::move(subtitle))
    , m_printedDate(std::move(printedDate))
    , m_regional(regional)
{
}

// Returns the number of pages, or 0 if there is nothing to print or the printer can't be started.
int TableReport::print(QPrinter* printer) const
{
    if (m_table.rows.isEmpty() || m_table.headers.isEmpty())
        return 0;
    const Millimetres mm(printer);
    const QRectF paper = printer->pageLayout().paintRect(QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(printer))
        return 0;
    p.setLayoutDirection(QGuiApplication::layoutDirection()); // the language's
    const QFont cellFont = reportFont(cellPoints);
    QFont headFont = cellFont;
    headFont.setBold(true);
    const QList<QStringList> texts = printedTexts(m_table, m_regional);
    // Measured in the bold head font, usually the wider one, so the plain cells fit too.
    const QFontMetricsF metrics(headFont, printer);
    const QList<double> widths = columnWidths(m_table, texts, metrics, mm, paper.width());

    const auto paintHead = [&](double top) {
        p.fillRect(mm.rect(0, top, paper.width(), lineMm), QColor(235, 235, 240));
        p.setPen(Qt::black);
        p.setFont(headFont);
        paintCells(p, mm, paper.width(), widths, top, m_table.headers, nullptr);
    };

    // Rows have to end above the footer. Were this 270 mm, the first page would start its rows at
    // 14 + 6 = 20 and hold 41; later pages start at 6 and hold 44.
    const double bottom = paper.height() - reportFooterMm;
    int page = 0;
    qsizetype next = 0;
    while (next < m_table.rows.size()) {
        // The painter begins on the first page, so a new one is asked for only from the second on.
        if (page > 0)
            printer->newPage();
        double top = 0;
        if (page == 0) {
            paintTitle(p, mm, paper.width(), m_table.title, m_subtitle);
            top = titleBandMm;
        }
        paintHead(top);
        top += lineMm;
        // paintHead leaves the bold font set, so each page has to go back to the plain one.
        p.setFont(cellFont);
        // At least one row on a page, however small the paper.
        do {
            p.setPen(QColor(210, 210, 210));
            p.drawLine(QPointF(0, mm(top + lineMm)), QPointF(mm(paper.width()), mm(top + lineMm)));
            p.setPen(Qt::black);
            paintCells(p, mm, paper.width(), widths, top, texts[next], &m_table.rows[next]);
            top += lineMm;
            ++next;
        } while (next < m_table.rows.size() && top + lineMm <= bottom);
        // Counted before the footer is painted, so page numbers start at 1.
        ++page;
        paintReportFooter(p, mm, bottom, paper.width(), m_printedDate, page);
    }
    p.end();
    return page;
}

} // namespace quendrix
