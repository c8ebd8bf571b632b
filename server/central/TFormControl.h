#pragma once

#include "HeadOfficeTarget.h"
#include "IoResult.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "TariffFile.h"

#include <QWidget>
#include <memory>
#include <optional>

class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableView;

namespace quendrix {

class Clock;
class Ledger;
class LedgerGridModel;
class Messages;
class RegionalSettings;
class ReportsWindow;

// The central control window: the takings per day and in detail, the recount
// of the day totals, and the tariffs in force (Edit2 games, Edit3 internet).
// Thin: the ledger, the tariff file and the message boxes do the work.
class TFormControl : public QWidget {
    Q_OBJECT
public:
    // The program's window: a ledger of its own on the installation's ledger
    // file, the real message boxes and the system's regional settings.
    explicit TFormControl(DrivePaths drive, QWidget* parent = nullptr);
    // clock: the reports window's today; the system's when null.
    TFormControl(DrivePaths drive, Ledger& ledger, Messages& messages,
                 const RegionalSettings& regional, const Clock* clock = nullptr,
                 QWidget* parent = nullptr);
    ~TFormControl() override;

    // Line 0 of the tariff file into Edit2, line 1 into Edit3, through Memo1.
    // A failed load changes nothing.
    IoResult loadTariffs();
    // Edit2 into line 0 and Edit3 into line 1 of Memo1, then the whole of
    // Memo1 into the tariff file. Checking the games tariff is the caller's.
    IoResult saveTariffs();

    // The tariffs in force: what the boxes hold now, saved or not.
    const TariffsInForce& tariffsInForce() const { return m_inForce; }

    // The ledger the grids show; a booking made on it refreshes them.
    Ledger& ledger() const { return m_ledger; }
    const RegionalSettings& regional() const { return m_regional; }

    // The board's central control button: shows the window without making it
    // modal (centred on mainWindow when it was hidden), brings it to the front
    // and opens the tables if they are closed.
    void showTables(const QWidget* mainWindow);
    // Opens the ledger and fills the grids at the first day; a ledger that
    // cannot be opened shows its error and leaves the grids empty.
    bool openTables();
    void closeTables();
    // The day key of the day grid's current row; empty when there is none.
    QString currentDay() const;

    void BitBtn12Click(); // compute
    void BitBtn2Click();  // change tariffs
    void BitBtn14Click(); // close
    // Shows the reports window (made on the first press) on this month.
    void ButtonReportsClick();
    ReportsWindow* reportsWindow() const { return m_reports; }
    // The reports window offers head office's cafés beside this one, read
    // as target.
    void setHeadOfficeReports(const HeadOfficeTarget& target);
    // Runs before every closing; false keeps the window open.
    bool FormClose();

    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    // The tariff file's line buffer; holds the design text until the first load.
    LineBuffer Memo1{QByteArrayLiteral("Memo1\r\n")};

    QFrame* Panel5 = nullptr;
    QFrame* Panel6 = nullptr;
    QFrame* Panel7 = nullptr;
    QFrame* Panel8 = nullptr;
    QTableView* DBGrid1 = nullptr;
    QTableView* DBGrid2 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPushButton* BitBtn12 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QPushButton* BitBtn14 = nullptr;
    QPushButton* ButtonReports = nullptr;

signals:
    // The tariff file was saved: the tariffs it held before and holds now.
    void tariffsSaved(const QString& oldGames, const QString& oldInternet, const QString& games,
                      const QString& internet);
    // Every day total was recounted.
    void recounted();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void buildGrids();
    void buildTariffGroup();
    // Reloads the day rows and keeps day as the current row where it still is.
    void refreshDays(const QString& day);
    void showDetails(int dayRow);
    void booked();

    std::unique_ptr<Ledger> m_ownLedger;
    std::unique_ptr<Messages> m_ownMessages;
    std::unique_ptr<RegionalSettings> m_ownRegional;
    Ledger& m_ledger;
    Messages& m_messages;
    const RegionalSettings& m_regional;
    std::unique_ptr<Clock> m_ownClock;
    const Clock& m_clock;
    TariffFile m_tariffs;
    DrivePaths m_drive; // the card table's, for the reports
    TariffsInForce m_inForce;
    ReportsWindow* m_reports = nullptr; // a window of its own, above this one
    std::optional<HeadOfficeTarget> m_headOfficeReports;
    LedgerGridModel* m_days = nullptr;
    LedgerGridModel* m_details = nullptr;
    bool m_tablesOpen = false;
};

} // namespace quendrix
