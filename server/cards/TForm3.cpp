/*
 * Card rows are read once, in preview(), and kept in m_report, which then feeds both the preview
 * window and the PDF, so the two show the same rows and date. A PDF can therefore be saved only
 * after a preview has read some rows. The preview's toolbar action leads through the file name
 * question to saveAsPdf(), and failures come back as text.
 */
#include "TForm3.h"

#include "CardListReader.h"
#include "Clock.h"
#include "LocalFiles.h"
#include "Messages.h"
#include "PaperReport.h"
#include "ServerTexts.h"
#include "Settings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLocale>
#include <QPrintPreviewDialog>
#include <QTemporaryDir>
#include <QToolBar>

namespace quendrix {

TForm3::TForm3(DrivePaths drive, const Clock& clock, Messages& messages, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_drive(std::move(drive))
    , m_clock(clock)
    , m_messages(messages)
    , m_askPdfName([](QWidget* dialogParent) {
        return QFileDialog::getSaveFileName(dialogParent, savePdfText, QStringLiteral("cards.pdf"),
                                            QStringLiteral("PDF (*.pdf)"));
    })
{
    setObjectName(QStringLiteral("Form3"));
    CardListReport::setUpPage(&m_printer);
}

TForm3::~TForm3()
{
    // The QPointer is null once the dialog has deleted itself on close, so it is not deleted
    // twice.
    if (m_preview)
        m_preview->deleteLater();
}

QString TForm3::preview(QWidget* owner)
{
    CardListReader::Result read = CardListReader::read(m_drive);
    if (!read.error.isEmpty())
        return read.error;
    // Reached only after a good read, so a failed one leaves any earlier report in place.
    m_report.emplace(std::move(read.rows),
                     QLocale().toString(m_clock.now().date(), QLocale::ShortFormat));

    m_preview = new QPrintPreviewDialog(&m_printer, owner);
    m_preview->setObjectName(QStringLiteral("CardListPreview"));
    // Closing destroys the dialog, and its destroyed signal is what emits previewClosed.
    m_preview->setAttribute(Qt::WA_DeleteOnClose);
    m_preview->setWindowTitle(cardListTitleText);
    connect(m_preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { m_report->print(printer); });
    if (auto* bar = m_preview->findChild<QToolBar*>()) {
        QAction* pdf = bar->addAction(QStringLiteral("PDF"));
        pdf->setObjectName(QStringLiteral("SavePdfAction"));
        pdf->setToolTip(savePdfText);
        connect(pdf, &QAction::triggered, this, &TForm3::askAndSavePdf);
    }
    connect(m_preview, &QObject::destroyed, this, &TForm3::previewClosed);
    m_preview->show();
    return {};
}

QString TForm3::saveAsPdf(const QString& fileName)
{
    const QString shown = QDir::toNativeSeparators(fileName);
    if (!m_report || m_report->rows().isEmpty())
        return fileCreateError(shown, noCardsText);
    // The dialog works on m_printer too, so page changes made there carry over to the PDF.
    return saveReportPdf(
        fileName, shown, m_printer.pageLayout(),
        [this](QPrinter* pdf) { return m_report->print(pdf); }, listNotDrawnText);
}

void TForm3::askAndSavePdf()
{
    const QString name = m_askPdfName(m_preview);
    if (name.isEmpty())
        return;
    if (const QString error = saveAsPdf(name); !error.isEmpty())
        m_messages.error(m_preview, error);
}

} // namespace quendrix
