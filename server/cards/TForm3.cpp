#include "TForm3.h"

#include "CardListReader.h"
#include "Clock.h"
#include "Settings.h"

#include <QAction>
#include <QFileDialog>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QToolBar>

namespace quendrix {

namespace {
const Clock& systemClock()
{
    // Holds no state, so one serves every form.
    static SystemClock clock;
    return clock;
}
} // namespace

TForm3::TForm3(DrivePaths drive, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_drive(std::move(drive))
    , m_clock(clock)
{
    setObjectName(QStringLiteral("Form3"));
    CardListReport::setUpPage(&m_printer);
}

TForm3::TForm3(QWidget* parent)
    : TForm3(DrivePaths(Settings::fromEnvironment().driveC), systemClock(), parent)
{
}

TForm3::~TForm3()
{
    if (m_preview)
        m_preview->deleteLater();
}

QString TForm3::preview(QWidget* owner)
{
    CardListReader::Result read = CardListReader::read(m_drive);
    if (!read.error.isEmpty())
        return read.error;
    m_report.emplace(std::move(read.rows),
                     QLocale().toString(m_clock.now().date(), QLocale::ShortFormat));

    m_preview = new QPrintPreviewDialog(&m_printer, owner);
    m_preview->setObjectName(QStringLiteral("CardListPreview"));
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowTitle(QStringLiteral("Card list"));
    connect(m_preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { m_report->print(printer); });
    if (auto* bar = m_preview->findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("PDF"));
        pdf->setObjectName(QStringLiteral("SavePdfAction"));
        pdf->setToolTip(QStringLiteral("Save as PDF"));
        connect(pdf, &QAction::triggered, this, &TForm3::askAndSavePdf);
    }
    connect(m_preview, &QObject::destroyed, this, &TForm3::previewClosed);
    m_preview->show();
    return {};
}

bool TForm3::saveAsPdf(const QString& fileName)
{
    if (!m_report)
        return false;
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setOutputFileName(fileName);
    pdf.setPageLayout(m_printer.pageLayout());
    return m_report->print(&pdf) > 0;
}

void TForm3::askAndSavePdf()
{
    const QString name =
        QFileDialog::getSaveFileName(m_preview, QStringLiteral("Save as PDF"),
                                     QStringLiteral("cards.pdf"), QStringLiteral("PDF (*.pdf)"));
    if (!name.isEmpty())
        saveAsPdf(name);
}

} // namespace quendrix
