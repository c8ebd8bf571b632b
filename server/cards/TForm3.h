#pragma once

#include "CardListReport.h"
#include "Paths.h"

#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QWidget>
#include <optional>

namespace quendrix {

class Clock;

// The card list report form: never shown itself. Each preview builds one,
// reads the card table into its report, and lives until its preview closes.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    TForm3(DrivePaths drive, const Clock& clock, QWidget* parent = nullptr);
    // On the drive of the environment's settings, with the system clock.
    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    // Reads the card table and shows the preview above owner, without
    // waiting for it. Returns the error text when the table cannot be read;
    // then no preview is shown.
    QString preview(QWidget* owner);
    // Writes the card list as a PDF file, with the page of the preview.
    bool saveAsPdf(const QString& fileName);

    const CardListReport* report() const { return m_report ? &*m_report : nullptr; }
    QPrintPreviewDialog* previewDialog() const { return m_preview; }

signals:
    void previewClosed();

private:
    void askAndSavePdf();

    DrivePaths m_drive;
    const Clock& m_clock;
    QPrinter m_printer{QPrinter::HighResolution};
    std::optional<CardListReport> m_report;
    QPointer<QPrintPreviewDialog> m_preview;
};

} // namespace quendrix
