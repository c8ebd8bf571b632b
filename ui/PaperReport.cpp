/*
 * Sets up the page, draws the footer and makes the PDF for printed reports. Callers give lengths
 * in millimetres, which Millimetres turns into the printer's units. saveReportPdf() lets the
 * caller's function paint into a temporary file, then hands its bytes to saveLocalFile(), so the
 * target is not touched until the drawing is done.
 */
#include "PaperReport.h"

#include "IoResult.h"
#include "LocalFiles.h"
#include "ServerTexts.h"

#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

namespace quendrix {

// Dots per inch over 25.4 mm per inch: at 1200 dpi, 10 mm come to about 472 units.
Millimetres::Millimetres(const QPrinter* printer)
    : m_perMm(printer->resolution() / 25.4)
{
}

QFont reportFont(double points)
{
    QFont f(QStringLiteral("Noto Sans Arabic"));
    f.setPointSizeF(points);
    return f;
}

void setUpReportPage(QPrinter* printer)
{
    printer->setPageLayout(
        QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                    QMarginsF(reportMarginMm, reportMarginMm, reportMarginMm, reportMarginMm),
                    QPageLayout::Millimeter));
    printer->setCopyCount(1);
}

void paintReportFooter(QPainter& p, const Millimetres& mm, double top, double widthMm,
                       const QString& date, int pageNumber)
{
    p.setPen(Qt::black);
    p.setFont(reportFont(10));
    // The date starts 1 mm in, and its box is 1 mm narrower so that it still ends at widthMm.
    p.drawText(mm.rect(1.0, top, widthMm - 1.0, reportFooterMm), paperLeft, printedText + date);
    p.drawText(mm.rect(0.0, top, widthMm, reportFooterMm), paperRight,
               pageText + QString::number(pageNumber));
}

QString saveReportPdf(const QString& fileName, const QString& shown, const QPageLayout& layout,
                      const std::function<int(QPrinter*)>& paint, const QString& emptyReason)
{
    // Drawn aside first and then saved in one step: a folder that cannot be
    // written gets its own reason, and a failed save leaves no half a file.
    QTemporaryDir aside;
    if (!aside.isValid())
        return fileCreateError(shown, aside.errorString());
    const QString drawn = aside.filePath(QStringLiteral("report.pdf"));
    {
        // The printer lives only in this block, so it is finished with the file before the bytes
        // are read back.
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(drawn);
        pdf.setPageLayout(layout);
        if (paint(&pdf) == 0)
            return fileCreateError(shown, emptyReason);
    }
    QFile file(drawn);
    if (!file.open(QIODevice::ReadOnly))
        return fileCreateError(shown, file.errorString());
    const IoResult saved = saveLocalFile(fileName, shown, file.readAll());
    return saved.ok() ? QString() : saved.error;
}

} // namespace quendrix
