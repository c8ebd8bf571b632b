#pragma once

#include "CardsReport.h"
#include "HeadOfficeTakings.h"
#include "LedgerEvent.h"
#include "ReportTable.h"
#include "TakingsReport.h"

#include <QPrinter>
#include <QWidget>
#include <functional>
#include <memory>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class QThread;

namespace quendrix {

class Clock;
class Ledger;
class Messages;
class RegionalSettings;
class ReportTableModel;
class TableReport;

// The owner's view: for a range of days, the takings per day as a chart and
// a table, per usage kind and per station, and the events log filtered by
// station and kind. Each table exports to CSV and prints or saves as PDF.
// Thin: the figures come from takingsOf and the ledger, the files from
// saveCsv and saveReportPdf. With a head office set, a choice of cafés reads
// the same takings and events there instead (readHeadOffice, on a thread of
// its own), with a table per café.
class ReportsWindow : public QWidget {
    Q_OBJECT
public:
    // The tabs, in order.
    enum Tab { DaysTab, KindsTab, StationsTab, EventsTab, CafesTab, CardsTab };
    // The tables of the cards tab, in the order of its choice.
    enum CardsTable { CardsMade, CardMinutesUsed, CardMinutesLeft };
    // Shown at most; a longer range asks for a narrower one.
    static constexpr int maxEvents = 100000;

    ReportsWindow(Ledger& ledger, Messages& messages, const RegionalSettings& regional,
                  const Clock& clock, QWidget* parent = nullptr);
    ~ReportsWindow() override;

    // Shows the window on this month up to today, the first time; after
    // that, on the range it shows, refreshed.
    void showWithRange();
    // Reads the range of the two date boxes (the show button).
    void showRange();
    void setRange(const QDate& from, const QDate& to);

    // How the export and PDF buttons ask for a file name (a file dialog by
    // default); an empty name saves nothing.
    using NameAsker = std::function<QString(QWidget* parent, const QString& suggested)>;
    void setFileNameAsker(NameAsker ask) { m_askName = std::move(ask); }

    // The current tab's table to a file; the error text, empty when saved.
    QString exportCsv(const QString& fileName);
    QString savePdf(const QString& fileName);
    // The print preview of the current tab's table, from which it prints.
    void printPreview();

    // Shows the choice of cafés: this café (the ledger, as without), all
    // cafés or one café, read at head office.
    void setHeadOffice(const HeadOfficeTarget& target);
    // Shows the cards tab, over the card table of drive (this café's own).
    void setCards(const DrivePaths& drive);

    const TakingsReport& report() const { return m_report; }
    // The table of a tab as it stands (the events as filtered).
    const ReportTable& table(Tab tab) const;

    QDateEdit* DateEditFrom = nullptr;
    QDateEdit* DateEditTo = nullptr;
    QPushButton* ButtonShow = nullptr;
    QTabWidget* Tabs = nullptr;
    QChartView* ChartDays = nullptr;
    QTableView* GridDays = nullptr;
    QTableView* GridKinds = nullptr;
    QTableView* GridStations = nullptr;
    QTableView* GridEvents = nullptr;
    QComboBox* ComboCafes = nullptr; // hidden without a head office
    QTableView* GridCafes = nullptr;
    QComboBox* ComboCards = nullptr; // which table of the cards tab
    QTableView* GridCards = nullptr;
    QComboBox* ComboStation = nullptr;
    QComboBox* ComboKind = nullptr;
    QLabel* LabelSummary = nullptr;
    QPushButton* ButtonCsv = nullptr;
    QPushButton* ButtonPrint = nullptr;
    QPushButton* ButtonPdf = nullptr;
    QPushButton* ButtonClose = nullptr;

signals:
    // A reading of head office is shown, or why it failed.
    void headOfficeShown();

private:
    void build();
    void readHeadOfficeRange();
    void showHeadOffice(const Result<HeadOfficeReading>& result, const QDate& from,
                        const QDate& to);
    QWidget* buildDaysTab();
    QWidget* buildEventsTab();
    QWidget* buildCardsTab();
    void loadCards();
    void showCardsTable();
    QTableView* grid(const char* name, ReportTableModel* model);
    void showReport(const TakingsReport& report);
    void loadEvents();
    // Shows events (cut: more than those in the range) and their stations.
    void showEvents(QList<LedgerEvent> events, bool cut, bool withCafe);
    void filterEvents();
    // Asks for a file name (tab, range and extension proposed) and saves there.
    void askAndSave(const char* extension, QString (ReportsWindow::*save)(const QString&));
    TableReport currentReport() const;
    QString rangeText() const;

    Ledger& m_ledger;
    Messages& m_messages;
    const RegionalSettings& m_regional;
    const Clock& m_clock;
    NameAsker m_askName;
    QPrinter m_printer{QPrinter::HighResolution};
    TakingsReport m_report;
    QList<LedgerEvent> m_events;
    bool m_eventsCut = false;
    bool m_eventsWithCafe = false; // of several cafés
    bool m_shownOnce = false;
    std::optional<HeadOfficeTarget> m_headOffice;
    std::unique_ptr<QThread> m_reading;
    QLabel* m_cafesLabel = nullptr;
    ReportTableModel* m_days = nullptr;
    ReportTableModel* m_kinds = nullptr;
    ReportTableModel* m_stations = nullptr;
    ReportTableModel* m_eventRows = nullptr;
    ReportTableModel* m_cafes = nullptr;
    ReportTableModel* m_cards = nullptr;
    std::optional<DrivePaths> m_cardsDrive;
    CardsReport m_cardsReport;
};

} // namespace quendrix
