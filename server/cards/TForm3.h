#pragma once

#include "CardListReport.h"
#include "Paths.h"

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <functional>
#include <optional>

namespace quendrix {

class Clock;
class Messages;

// The card list report form: never shown itself. Each preview builds one,
// reads the card table into its report, and lives until its preview closes.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3(DrivePaths drive, const Clock& clock, Messages& messages, QWidget* parent = nullptr);
    ~TForm3() override;

    // Reads the card table and shows the preview above owner, without
    // waiting for it. Returns the error text when the table cannot be read;
    // then no preview is shown.
    QString preview(QWidget* owner);
    // Writes the card list as a PDF file, with the page of the preview, whole
    // or not at all. Returns the error text, empty when it is saved.
    QString saveAsPdf(const QString& fileName);
    // How the preview's PDF action asks for the file name (a file dialog by
    // default); an empty name saves nothing.
    void setPdfNameAsker(std::function<QString(QWidget* parent)> ask)
    {
        m_askPdfName = std::move(ask);
    }

    const CardListReport* report() const { return m_report ? &*m_report : nullptr; }
    QPrintPreviewDialog* previewDialog() const { return m_preview; }

signals:
    void previewClosed();

private:
    void askAndSavePdf();

    DrivePaths m_drive;
    const Clock& m_clock;
    Messages& m_messages;
    std::function<QString(QWidget*)> m_askPdfName;
    QPrinter m_printer{QPrinter::HighResolution};
    std::optional<CardListReport> m_report;
    QPointer<QPrintPreviewDialog> m_preview;
};

} // namespace quendrix
