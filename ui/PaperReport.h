#pragma once

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPrinter;

namespace quendrix {

// Millimetres on the printer's page, in its device units. Positions are
// from the left edge of the printable area, as on the paper, whatever the
// direction of the text.
class Millimetres {
public:
    explicit Millimetres(const QPrinter* printer);
    double operator()(double mm) const { return mm * m_perMm; }
    QRectF rect(double x, double y, double w, double h) const
    {
        return {(*this)(x), (*this)(y), (*this)(w), (*this)(h)};
    }

private:
    double m_perMm;
};

// The printed reports' font: Noto Sans Arabic, which shapes Arabic and keeps
// the text searchable in a PDF.
QFont reportFont(double points);

// Text that reads right to left still goes where the paper says.
constexpr Qt::Alignment paperLeft = Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignTop;
constexpr Qt::Alignment paperRight = Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignTop;

constexpr double reportMarginMm = 10.0;
constexpr double reportFooterMm = 6.6;

// Letter, portrait, 10 mm margins, one copy.
void setUpReportPage(QPrinter* printer);

// The foot of every page: the print date at the left, the page number at the right.
void paintReportFooter(QPainter& painter, const Millimetres& mm, double topMm, double widthMm,
                       const QString& printedDate, int pageNumber);

// Draws a report aside through paint (which returns the pages it painted)
// into a PDF with the page layout given, then saves it under fileName in one
// step. Returns the error text naming shownName, empty when saved; a report
// of no pages is refused with emptyReason. No half a file is ever left.
QString saveReportPdf(const QString& fileName, const QString& shownName, const QPageLayout& layout,
                      const std::function<int(QPrinter*)>& paint, const QString& emptyReason);

} // namespace quendrix
