/*
 * Shows a café's takings, events and cards for a range of days, and sends the current tab's table
 * to a CSV file, a PDF or the printer. showRange starts every reload: it either reads the ledger
 * at once on the window's own thread, or has readHeadOfficeRange read head office on a second
 * thread, which posts its result back to showHeadOffice. Both ways end in showReport and then
 * showEvents, in that order, because showReport stores m_report and rewrites the summary that
 * later steps add lines to. Exports, titles and file names work from m_report and the table
 * models, not from the date boxes.
 */
#include "ReportsWindow.h"

#include "CardsReportTexts.h"
#include "Clock.h"
#include "Language.h"
#include "Ledger.h"
#include "Messages.h"
#include "Named.h"
#include "PaperReport.h"
#include "ReadingOrderDelegate.h"
#include "RegionalSettings.h"
#include "ReportCsv.h"
#include "ReportTableModel.h"
#include "ServerTexts.h"
#include "TableReport.h"
#include "TakingsChart.h"

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QVBoxLayout>

namespace quendrix {

namespace {
// Indexed by Tab, so the order follows that enum. CardsTab is 5, one past the last entry here, and
// takes its stem from the list below instead.
const char* const kFileStems[] = {"takings-per-day", "takings-per-kind", "takings-per-station",
                                  "events", "takings-per-cafe"};
// Indexed by the choice of the cards tab, in the order of CardsTable.
const char* const kCardFileStems[] = {"cards-made", "card-minutes-used", "card-minutes-left"};
} // namespace

// The ledger, messages, regional settings and clock are kept as references and have to outlive the
// window. The page is set up once on m_printer, which the print preview and the PDF both use
// afterwards.
ReportsWindow::ReportsWindow(Ledger& ledger, Messages& messages, const RegionalSettings& regional,
                             const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_ledger(ledger)
    , m_messages(messages)
    , m_regional(regional)
    , m_clock(clock)
    , m_askName([](QWidget* dialogParent, const QString& suggested) {
        // The asker gets only the suggested name, so the file type offered is told from its
        // ending.
        const bool pdf = suggested.endsWith(QLatin1String(".pdf"));
        return QFileDialog::getSaveFileName(
            dialogParent, saveAsText, QDir::home().filePath(suggested),
            pdf ? QStringLiteral("PDF (*.pdf)") : QStringLiteral("CSV (*.csv)"));
    })
{
    setUpReportPage(&m_printer);
    build();
}

// Destroying a QThread that still runs aborts the program, so the wait has to come before the
// members go. The thread also posts to this window, which must still exist when it does.
ReportsWindow::~ReportsWindow()
{
    // A reading under way ends within the connection's time-out; its reply,
    // posted to this window, is dropped with it.
    if (m_reading)
        m_reading->wait();
}

// Creates all widgets and models, then connects them. The combo boxes are filled before their
// signals are connected: the first item moves the index from -1 to 0, which would otherwise start
// a reload during construction.
void ReportsWindow::build()
{
    setObjectName(QStringLiteral("FormReports"));
    setWindowTitle(reportsText);
    // The program's font and size, not the 8 points of the window it opens from.
    setFont(QApplication::font());
    resize(920, 640);
    auto* column = new QVBoxLayout(this);

    // Right to left: the first widget of a bar stands at its right end.
    auto* rangeBar = new QHBoxLayout;
    DateEditFrom = named(new QDateEdit(this), "DateEditFrom");
    DateEditTo = named(new QDateEdit(this), "DateEditTo");
    for (QDateEdit* edit : {DateEditFrom, DateEditTo}) {
        edit->setCalendarPopup(true);
        // A right-to-left date box turns the order of its sections around
        // ("17 Dec 2026" read "2026 Dec 17"); the text orders itself. Set
        // before the format, which the box reads in its direction of then.
        edit->setLayoutDirection(Qt::LeftToRight);
        // The counter's one date form in every language: the regional short
        // date, as the day keys (stored text, shown as stored), the tables
        // and the chart write dates.
        edit->setLocale(m_regional.locale());
        edit->setDisplayFormat(m_regional.shortDateFormat());
    }
    ButtonShow = named(new QPushButton(showText, this), "ButtonShow");
    rangeBar->addWidget(new QLabel(fromText, this));
    rangeBar->addWidget(DateEditFrom);
    rangeBar->addWidget(new QLabel(toText, this));
    rangeBar->addWidget(DateEditTo);
    rangeBar->addWidget(ButtonShow);
    m_cafesLabel = new QLabel(cafesText, this);
    ComboCafes = named(new QComboBox(this), "ComboCafes");
    // These two entries are fixed: index 0 reads the ledger, index 1 all cafés at head office.
    // showHeadOffice puts the single cafés from index 2 on, and other methods test for these
    // positions.
    ComboCafes->addItems({thisCafeText, allCafesText});
    ComboCafes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    rangeBar->addSpacing(12);
    rangeBar->addWidget(m_cafesLabel);
    rangeBar->addWidget(ComboCafes);
    // Hidden until setHeadOffice; the index stays 0 until then, so showRange keeps to the ledger.
    m_cafesLabel->hide();
    ComboCafes->hide();
    rangeBar->addStretch(1);
    column->addLayout(rangeBar);

    // Made before the tabs, since grid connects each view to its model. The window is their parent
    // and deletes them.
    m_days = new ReportTableModel(m_regional, this);
    m_kinds = new ReportTableModel(m_regional, this);
    m_stations = new ReportTableModel(m_regional, this);
    m_eventRows = new ReportTableModel(m_regional, this);
    m_cafes = new ReportTableModel(m_regional, this);
    m_cards = new ReportTableModel(m_regional, this);
    Tabs = named(new QTabWidget(this), "Tabs");
    // The pages have to be added in the order of Tab, because the current index is cast to that
    // enum and also picks the file stem.
    Tabs->addTab(buildDaysTab(), takingsPerDayText);
    GridKinds = grid("GridKinds", m_kinds);
    Tabs->addTab(GridKinds, perKindText);
    GridStations = grid("GridStations", m_stations);
    Tabs->addTab(GridStations, perStationText);
    Tabs->addTab(buildEventsTab(), eventsLogText);
    GridCafes = grid("GridCafes", m_cafes);
    Tabs->addTab(GridCafes, perCafeText);
    // A hidden tab keeps its index, so the tabs after it still match the enum.
    Tabs->setTabVisible(CafesTab, false);
    Tabs->addTab(buildCardsTab(), cardsTabText);
    Tabs->setTabVisible(CardsTab, false);
    column->addWidget(Tabs, 1);

    LabelSummary = named(new QLabel(this), "LabelSummary");
    LabelSummary->setWordWrap(true);
    column->addWidget(LabelSummary);

    auto* fileBar = new QHBoxLayout;
    ButtonCsv = named(new QPushButton(exportCsvText, this), "ButtonCsv");
    ButtonPrint = named(new QPushButton(printText, this), "ButtonPrint");
    ButtonPdf = named(new QPushButton(saveReportPdfText, this), "ButtonPdf");
    ButtonClose = named(new QPushButton(closeText, this), "ButtonClose");
    for (QPushButton* b : {ButtonCsv, ButtonPrint, ButtonPdf})
        fileBar->addWidget(b);
    fileBar->addStretch(1);
    fileBar->addWidget(ButtonClose);
    column->addLayout(fileBar);

    connect(ButtonShow, &QPushButton::clicked, this, &ReportsWindow::showRange);
    connect(ComboCafes, &QComboBox::currentIndexChanged, this, &ReportsWindow::showRange);
    connect(ButtonCsv, &QPushButton::clicked, this,
            [this] { askAndSave("csv", &ReportsWindow::exportCsv); });
    connect(ButtonPrint, &QPushButton::clicked, this, &ReportsWindow::printPreview);
    connect(ButtonPdf, &QPushButton::clicked, this,
            [this] { askAndSave("pdf", &ReportsWindow::savePdf); });
    connect(ButtonClose, &QPushButton::clicked, this, &QWidget::close);
    // A plain QWidget does not close on Escape as a QDialog does; the shortcut goes through the
    // close button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, ButtonClose, &QPushButton::click);
}

// Sets up a read-only table of whole-row selection over a model. Its reset connection is made
// here, before the caller can add one of its own, and Qt calls slots in the order they were
// connected: buildDaysTab relies on the columns being resized first.
QTableView* ReportsWindow::grid(const char* name, ReportTableModel* model)
{
    auto* view = named(new QTableView(this), name);
    view->setModel(model);
    // A view does not own its delegate, so the view is made its parent to have it deleted.
    view->setItemDelegate(new ReadingOrderDelegate(view));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setWordWrap(false);
    view->setAlternatingRowColors(true);
    view->verticalHeader()->hide();
    // One height for all rows, from the font and 8 pixels more, which spares measuring each row of
    // a long events log.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
    // Columns as wide as their texts after every reload, none cut.
    connect(model, &QAbstractItemModel::modelReset, view,
            [view] { view->resizeColumnsToContents(); });
    return view;
}

QWidget* ReportsWindow::buildDaysTab()
{
    // The table beside the chart, not under it: a month of days is a long
    // narrow table, and under it the chart was left a strip too low for its
    // amounts. The chart takes all the height and the width the table leaves.
    auto* split = named(new QSplitter(Qt::Horizontal, this), "SplitterDays");
    // grid makes the view a child of the window; adding it to the splitter below gives it its new
    // parent.
    GridDays = grid("GridDays", m_days);
    ChartDays = named(new QChartView(split), "ChartDays");
    ChartDays->setRenderHint(QPainter::Antialiasing);
    // The chart places its axes itself (the amounts at the right); the view
    // is not mirrored over it.
    ChartDays->setLayoutDirection(Qt::LeftToRight);
    // Room for the amount axis's labels and the days' upright ones.
    ChartDays->setMinimumSize(fontMetrics().averageCharWidth() * 40, fontMetrics().height() * 16);
    // The order of these two calls sets the positions that the stretch factors count on: 0 is the
    // table, which keeps its width, and 1 the chart, which takes the extra.
    split->addWidget(GridDays);
    split->addWidget(ChartDays);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // The table at least as wide as its columns, none cut; the rest is chart.
    connect(m_days, &QAbstractItemModel::modelReset, GridDays, [this] {
        // The columns already have their new widths here, as grid's own slot on this signal ran
        // before. The scroll bar's width is counted even when no bar shows: columns of 300 pixels,
        // a frame of 1 and a bar of 15 give 317.
        GridDays->setMinimumWidth(GridDays->horizontalHeader()->length() +
                                  2 * GridDays->frameWidth() +
                                  GridDays->verticalScrollBar()->sizeHint().width());
    });
    return split;
}

// The station box stays empty until showEvents fills it from the events read, hence its minimum
// length. The kinds are fixed and filled here.
QWidget* ReportsWindow::buildEventsTab()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 0);
    auto* filters = new QHBoxLayout;
    ComboStation = named(new QComboBox(page), "ComboStation");
    ComboKind = named(new QComboBox(page), "ComboKind");
    ComboStation->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ComboStation->setMinimumContentsLength(12);
    // Index 0 carries no data and means no filter; each later entry holds its EventKind as a
    // number, which filterEvents casts back.
    ComboKind->addItem(allText);
    for (EventKind kind : allEventKinds())
        ComboKind->addItem(eventKindTitle(kind), int(kind));
    filters->addWidget(new QLabel(stationFilterText, page));
    filters->addWidget(ComboStation);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(eventFilterText, page));
    filters->addWidget(ComboKind);
    filters->addStretch(1);
    column->addLayout(filters);
    GridEvents = grid("GridEvents", m_eventRows);
    column->addWidget(GridEvents, 1);
    connect(ComboStation, &QComboBox::currentIndexChanged, this, &ReportsWindow::filterEvents);
    connect(ComboKind, &QComboBox::currentIndexChanged, this, &ReportsWindow::filterEvents);
    return page;
}

// The items stand in the order of CardsTable, since showCardsTable casts the index to it and
// askAndSave picks the file stem by it.
QWidget* ReportsWindow::buildCardsTab()
{
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 4, 0, 0);
    auto* choice = new QHBoxLayout;
    ComboCards = named(new QComboBox(page), "ComboCards");
    ComboCards->addItems({cardsMadeText, cardMinutesUsedText, cardMinutesLeftText});
    ComboCards->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    choice->addWidget(new QLabel(cardsShownText, page));
    choice->addWidget(ComboCards);
    choice->addStretch(1);
    column->addLayout(choice);
    GridCards = grid("GridCards", m_cards);
    column->addWidget(GridCards, 1);
    connect(ComboCards, &QComboBox::currentIndexChanged, this, &ReportsWindow::showCardsTable);
    return page;
}

// Only stores the drive and shows the tab; the cards themselves are read by the next showRange.
void ReportsWindow::setCards(const DrivePaths& drive)
{
    m_cardsDrive = drive;
    // The cards of this café only: head office keeps no card table.
    Tabs->setTabVisible(CardsTab, !(m_headOffice && ComboCafes->currentIndex() > 0));
}

void ReportsWindow::loadCards()
{
    // Emptied first, so that a failed read leaves empty tables and not the cards of the range
    // before.
    m_cardsReport = {};
    if (m_cardsDrive) {
        Result<CardsReport> read = cardsOf(*m_cardsDrive, DateEditFrom->date(), DateEditTo->date());
        if (read.ok())
            m_cardsReport = std::move(read).value();
        else
            m_messages.error(this, cardsUnreadText.arg(read.error()));
    }
    showCardsTable();
}

// All three tables are built from the one m_cardsReport, so changing the choice reads nothing
// again. An index of -1, no choice, counts as the first table.
void ReportsWindow::showCardsTable()
{
    switch (CardsTable(std::max(0, ComboCards->currentIndex()))) {
    case CardsMade:
        m_cards->setTable(cardsMadeTable(m_cardsReport));
        break;
    case CardMinutesUsed:
        m_cards->setTable(cardMinutesUsedTable(m_cardsReport));
        break;
    case CardMinutesLeft:
        m_cards->setTable(cardMinutesLeftTable(m_cardsReport));
        break;
    }
}

// The first time, on 17 December, the range becomes 1 to 17 December; later calls leave the boxes
// as they stand and only read again.
void ReportsWindow::showWithRange()
{
    if (!m_shownOnce) {
        const QDate today = m_clock.now().date();
        setRange(QDate(today.year(), today.month(), 1), today);
        m_shownOnce = true;
    }
    show();
    raise();
    activateWindow();
    showRange();
}

// Sets the boxes without reading: the tables and m_report change only with the next showRange.
void ReportsWindow::setRange(const QDate& from, const QDate& to)
{
    DateEditFrom->setDate(from);
    DateEditTo->setDate(to);
}

// The choice still stands at this café, so nothing is read from head office until another entry is
// picked.
void ReportsWindow::setHeadOffice(const HeadOfficeTarget& target)
{
    m_headOffice = target;
    m_cafesLabel->show();
    ComboCafes->show();
}

// The head-office way returns at once and its tables change later, in showHeadOffice. The ledger
// way is finished on return; if the takings can't be read, it stops before showReport, and the
// tables and m_report keep what they held.
void ReportsWindow::showRange()
{
    if (m_headOffice && ComboCafes->currentIndex() > 0) {
        readHeadOfficeRange();
        return;
    }
    Tabs->setTabVisible(CafesTab, false);
    Tabs->setTabVisible(CardsTab, m_cardsDrive.has_value());
    const auto result = takingsOf(m_ledger, DateEditFrom->date(), DateEditTo->date(), m_regional);
    if (const auto* failed = std::get_if<TakingsError>(&result)) {
        if (failed->kind == TakingsError::Kind::RangeEndsBeforeStart)
            m_messages.say(this, failed->text);
        else
            m_messages.error(this, failed->text);
        return;
    }
    // The order matters: showReport sets the range that loadEvents reads and replaces the summary
    // text. loadEvents may then add the line on cut events, and loadCards fills the count tested
    // below.
    showReport(std::get<TakingsReport>(result));
    loadEvents();
    loadCards();
    if (m_cardsReport.undatedMade > 0)
        LabelSummary->setText(LabelSummary->text() + QLatin1Char('\n') +
                              cardsUndatedText.arg(m_cardsReport.undatedMade));
}

void ReportsWindow::readHeadOfficeRange()
{
    // Replacing m_reading would destroy a thread that still runs. It is non-null from here until
    // showHeadOffice resets it, so one reading runs at a time.
    if (m_reading)
        return; // the show button and the choice are off until it ends
    const QDate from = DateEditFrom->date();
    const QDate to = DateEditTo->date();
    // Refused before a thread is started. On the ledger way takingsOf reports the same case.
    if (to < from) {
        m_messages.say(this, rangeEndsBeforeStartText());
        return;
    }
    // Index 1 is all cafés; a café's own entry holds its id.
    const QUuid cafe =
        ComboCafes->currentIndex() > 1 ? QUuid(ComboCafes->currentData().toString()) : QUuid();
    // The choice is off as well as the button, because showHeadOffice later takes from its index
    // what was read. The date boxes stay usable, which is why the range travels with the reading.
    ButtonShow->setEnabled(false);
    ComboCafes->setEnabled(false);
    LabelSummary->setText(readingHeadOfficeText);
    // The network may be slow or down: the window never waits for it.
    m_reading.reset(QThread::create([this, target = *m_headOffice, from, to, cafe] {
        // Runs on the second thread, on copies of the target, range and café. The window pointer
        // serves only to address the call posted below; no member is read here.
        auto result = readHeadOffice(target, from, to, cafe, maxEvents);
        // Queued to the window's thread, the only one that may touch widgets.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result), from, to] { showHeadOffice(result, from, to); },
            Qt::QueuedConnection);
    }));
    m_reading->setObjectName(QStringLiteral("head-office reports"));
    // Started only once m_reading holds it, as showHeadOffice waits on that pointer.
    m_reading->start();
}

// Runs on the window's thread, once for each reading, whether it succeeded or failed. The range is
// the one asked for, which the date boxes may no longer show.
void ReportsWindow::showHeadOffice(const Result<HeadOfficeReading>& result, const QDate& from,
                                   const QDate& to)
{
    // Posted as the thread's last step: it ends at once.
    m_reading->wait();
    // Reset before anything else, so that a new reading can start from here on.
    m_reading.reset();
    ButtonShow->setEnabled(true);
    ComboCafes->setEnabled(true);
    Tabs->setTabVisible(CafesTab, true);
    Tabs->setTabVisible(CardsTab, false);
    if (!result.ok()) {
        // A failed reading is shown as an empty report that still carries its range, so the tables
        // are emptied while titles and file names keep the right dates.
        TakingsReport none;
        none.from = from;
        none.to = to;
        showReport(none);
        m_cafes->setTable(takingsByCafeTable({}, {}));
        // None rather than this café's.
        showEvents({}, false, false);
        // Set after showReport, which would have overwritten it with totals.
        LabelSummary->setText(headOfficeUnreadText.arg(result.error()));
        emit headOfficeShown();
        return;
    }
    const HeadOfficeReading& reading = result.value();
    showReport(reading.takings.report);
    m_cafes->setTable(takingsByCafeTable(reading.takings.byCafe, reading.takings.report.total));
    // Which café an event is of matters when there are several.
    showEvents(reading.events, reading.eventsCut, ComboCafes->currentIndex() == 1);
    // The cafés head office knows now; the one chosen stays chosen.
    const QString chosen =
        ComboCafes->currentIndex() > 1 ? ComboCafes->currentData().toString() : QString();
    // Removing and selecting entries changes the index, which would call showRange and start
    // another reading at the end of every one.
    const QSignalBlocker quiet(ComboCafes);
    while (ComboCafes->count() > 2)
        ComboCafes->removeItem(2);
    for (const HeadOfficeCafe& c : reading.cafes)
        ComboCafes->addItem(c.name, c.id.toString(QUuid::WithoutBraces));
    // Looked up by id, since the position may have moved. If the café is gone, findData gives -1
    // and the choice falls back to index 1, all cafés.
    if (!chosen.isEmpty())
        ComboCafes->setCurrentIndex(std::max(1, ComboCafes->findData(chosen)));
    emit headOfficeShown();
}

// The common end of both ways of reading. Keeps the report as m_report, the source of the range
// for events, titles and file names, and starts the summary anew, dropping lines added for the
// range before.
void ReportsWindow::showReport(const TakingsReport& report)
{
    m_report = report;
    m_days->setTable(takingsByDayTable(report));
    m_kinds->setTable(takingsByKindTable(report));
    m_stations->setTable(takingsByStationTable(report));
    // The view owns its chart and drops the one before.
    QChart* old = ChartDays->chart();
    ChartDays->setChart(makeTakingsChart(report, m_regional, layoutDirection() == Qt::RightToLeft));
    // setChart hands the earlier chart back to its caller, so it has to be deleted here, and only
    // after the view has let go of it.
    delete old;
    QStringList summary{reportTotalsText.arg(m_regional.numberText(report.total.amount))
                            .arg(report.total.blocks)
                            .arg(report.total.minutes)};
    if (!report.undatedKeys.isEmpty())
        summary << undatedDaysText.arg(report.undatedKeys.join(listSeparatorText),
                                       m_regional.numberText(report.undated.amount));
    LabelSummary->setText(summary.join(QLatin1Char('\n')));
}

// Takes the range from m_report, so the events cover the same days as the takings on show. After
// an error the list is emptied, not left with older events.
void ReportsWindow::loadEvents()
{
    // The local days of the range, as instants.
    const QDateTime from(m_report.from, QTime(0, 0));
    // Midnight after the last day, so that day is covered in full: 1 to 17 December runs from 1
    // December 0:00 to 18 December 0:00.
    const QDateTime to(m_report.to.addDays(1), QTime(0, 0));
    bool cut = false;
    Result<QList<LedgerEvent>> events = m_ledger.events(from, to, maxEvents, &cut);
    if (!events)
        m_messages.error(this, events.error());
    showEvents(events ? std::move(events).value() : QList<LedgerEvent>{}, cut, false);
}

// Keeps the whole list in m_events, from which filterEvents picks, and rebuilds the station choice
// from it.
void ReportsWindow::showEvents(QList<LedgerEvent> events, bool cut, bool withCafe)
{
    m_events = std::move(events);
    m_eventsCut = cut;
    m_eventsWithCafe = withCafe;
    // The stations of the range's events; the one chosen stays chosen.
    const QString chosen =
        ComboStation->currentIndex() > 0 ? ComboStation->currentText() : QString();
    QStringList stations;
    for (const LedgerEvent& e : std::as_const(m_events)) {
        if (!e.station.isEmpty())
            stations << e.station;
    }
    // Duplicates are told apart by case while the sort ignores it, so "PC1" and "pc1" stay two
    // entries, next to each other.
    stations.removeDuplicates();
    stations.sort(Qt::CaseInsensitive);
    // Clearing and refilling would otherwise run filterEvents on a half-built list; it is called
    // once, below.
    const QSignalBlocker quiet(ComboStation);
    ComboStation->clear();
    ComboStation->addItem(allText);
    ComboStation->addItems(stations);
    // If the chosen station has no events in the new range, findText gives -1 and the choice goes
    // back to 0, all stations.
    ComboStation->setCurrentIndex(std::max(0, ComboStation->findText(chosen)));
    filterEvents();
}

// Filters m_events afresh on each change and never shortens it, so widening a filter needs no new
// reading.
void ReportsWindow::filterEvents()
{
    const QString station =
        ComboStation->currentIndex() > 0 ? ComboStation->currentText() : QString();
    std::optional<EventKind> kind;
    if (ComboKind->currentIndex() > 0)
        kind = EventKind(ComboKind->currentData().toInt());
    // The namespace is written out because this method's own name hides the free function.
    m_eventRows->setTable(
        eventsTable(quendrix::filterEvents(m_events, station, kind), m_eventsWithCafe));
    // This runs again with every filter change, so the line is added only if the summary does not
    // have it yet; showReport clears it with the rest.
    if (m_eventsCut && !LabelSummary->text().contains(eventsCutText(maxEvents)))
        LabelSummary->setText(LabelSummary->text() + QLatin1Char('\n') + eventsCutText(maxEvents));
}

// Returned by reference, so a later reload or filter change may alter what it refers to;
// currentReport copies it for that reason. EventsTab leaves the switch for the last return, which
// gives every path a value.
const ReportTable& ReportsWindow::table(Tab tab) const
{
    switch (tab) {
    case DaysTab:
        return m_days->table();
    case KindsTab:
        return m_kinds->table();
    case StationsTab:
        return m_stations->table();
    case CafesTab:
        return m_cafes->table();
    case CardsTab:
        return m_cards->table();
    case EventsTab:
        break;
    }
    return m_eventRows->table();
}

// Uses the range that was read, as the date boxes may have been changed since.
QString ReportsWindow::rangeText() const
{
    return dateRangeText.arg(m_regional.shortDate(m_report.from),
                             m_regional.shortDate(m_report.to));
}

// A copy of the current table with its titles, for printing. The filters in force are named after
// the range, as an events table would otherwise look complete; entries at index 0 filter nothing
// and are left out.
TableReport ReportsWindow::currentReport() const
{
    const Tab tab = Tab(std::max(0, Tabs->currentIndex()));
    QString subtitle = rangeText();
    if (tab == EventsTab) {
        for (QComboBox* filter : {ComboStation, ComboKind}) {
            if (filter->currentIndex() > 0)
                subtitle += listSeparatorText + filter->currentText();
        }
    }
    return TableReport(table(tab), subtitle, m_regional.shortDate(m_clock.now().date()),
                       m_regional);
}

// Writes the events as filtered, like the screen. An empty return is what askAndSave takes as
// success.
QString ReportsWindow::exportCsv(const QString& fileName)
{
    return saveCsv(table(Tab(std::max(0, Tabs->currentIndex()))), fileName,
                   QDir::toNativeSeparators(fileName));
}

QString ReportsWindow::savePdf(const QString& fileName)
{
    // Captured by reference below, so the printing function is good only during this call.
    const TableReport report = currentReport();
    // The layout comes from the printer the preview works on, so paper or orientation set there
    // also holds for the PDF. The function passes on print's page count, 0 for a table without
    // rows.
    return saveReportPdf(
        fileName, QDir::toNativeSeparators(fileName), m_printer.pageLayout(),
        [&report](QPrinter* pdf) { return report.print(pdf); }, noTableRowsText);
}

// Shared by both file buttons; save is the method that writes the file. For the kinds tab and 1 to
// 17 December 2026 the name proposed is "takings-per-kind_2026-12-01_2026-12-17.csv".
void ReportsWindow::askAndSave(const char* extension,
                               QString (ReportsWindow::*save)(const QString&))
{
    const int tab = std::max(0, Tabs->currentIndex());
    const QString stem =
        QLatin1String(tab == CardsTab ? kCardFileStems[std::max(0, ComboCards->currentIndex())]
                                      : kFileStems[tab]);
    // ISO dates, not the regional form, which may hold slashes that a file name can't.
    const QString name =
        m_askName(this, QStringLiteral("%1_%2_%3.%4")
                            .arg(stem, m_report.from.toString(Qt::ISODate),
                                 m_report.to.toString(Qt::ISODate), QLatin1String(extension)));
    // A cancelled dialog returns an empty name: nothing is written and nothing said.
    if (name.isEmpty())
        return;
    if (const QString error = (this->*save)(name); !error.isEmpty())
        m_messages.error(this, error);
    else
        m_messages.say(this, savedText);
}

// The preview is not modal and outlives this call, so its slot shares ownership of the report.
// That is a copy, so reloading the window meanwhile does not change the pages.
void ReportsWindow::printPreview()
{
    auto* preview = new QPrintPreviewDialog(&m_printer, this);
    preview->setObjectName(QStringLiteral("ReportPreview"));
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowTitle(windowTitle());
    // One report serves each paint request, for instance after a change of paper, as print is
    // const and starts from the first row each time.
    auto report = std::make_shared<TableReport>(currentReport());
    connect(preview, &QPrintPreviewDialog::paintRequested, preview,
            [report](QPrinter* printer) { report->print(printer); });
    preview->show();
}

} // namespace quendrix
