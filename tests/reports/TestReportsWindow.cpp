/*
 * Drives the reports window as a user would and compares what it shows, copies and saves with
 * bookings, events and cards made on fixed days. The fixture sets a shared clock before each
 * booking or event, then flushes the event log, builds the window and shows a range; two tests
 * build the window themselves because they need another way of opening it. The tests then read the
 * grids, the chart, the clipboard, the recorded messages or the saved files. Bookings cost 0.5 a
 * minute throughout, which is where the expected amounts come from.
 */
#include "CardsFixture.h"
#include "CardsReportTexts.h"
#include "EventLog.h"
#include "Messages.h"
#include "ReportsWindow.h"
#include "ledger/LedgerFixture.h"
#include "support/Must.h"
#include "support/PdfText.h"
#include "support/ReadingOrder.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QValueAxis>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
// The cells of a grid as it shows them, a row per string, cells joined by "|".
QStringList gridRows(const QTableView* view)
{
    // Reads the model with the default display role, so numbers and dates arrive as formatted
    // text, and a total row counts as a row like the others.
    const QAbstractItemModel* m = view->model();
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        rows << cells.join(u'|');
    }
    return rows;
}

// A ledger with bookings on three days of January 2026 and a few events.
struct ReportsFixture : LedgerFixture {
    RecordedMessages messages;
    // Shares the clock with the bookings, so an event bears the time last set there. Recorded
    // events may still be waiting in the log until flush() is called.
    EventLog log{ledger, clock, regional, 60000};
    // Declared last and so destroyed first, while the messages, the log and the ledger it was
    // built on still exist.
    std::unique_ptr<ReportsWindow> window;

    // A failed QVERIFY in a helper marks the test as failed but returns from the helper only, so
    // the calling test goes on to its next line.
    void book(const QDateTime& at, const QString& station, int minutes, UsageKind kind)
    {
        clock.set(at);
        QVERIFY(booking.book(station, QString::number(minutes), kind, u"0.5"_s, at).ok());
    }

    void event(const QDateTime& at, EventKind kind, const QString& station, int slot)
    {
        // The clock has to be set before stamped(), which takes the event's time from it.
        clock.set(at);
        LedgerEvent e = log.stamped(kind);
        e.station = station;
        e.slot = slot;
        log.record(std::move(e));
    }

    void open(const QDate& from, const QDate& to)
    {
        // Writes out the waiting events first, since the window reads them from the ledger and
        // would otherwise show too few.
        QCOMPARE(log.flush(), QString());
        window = std::make_unique<ReportsWindow>(ledger, messages, regional, clock);
        window->setRange(from, to);
        window->showRange();
    }
};

QDateTime jan(int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(2026, 1, day), QTime(hour, minute));
}
} // namespace

class TestReportsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chartAndTotalsAgreeWithTheLedger();
    void eventsFilteredByStationAndKind();
    void chartAmountsReadable_data();
    void chartAmountsReadable();
    void copiedCellsArePlainAndDrawnInOrder_data();
    void copiedCellsArePlainAndDrawnInOrder();
    void failedShowChangesNothing_data();
    void failedShowChangesNothing();
    void tablesSaveAsPdfAndCsv_data();
    void tablesSaveAsPdfAndCsv();
    void cardsTabSavesTheChosenTable_data();
    void cardsTabSavesTheChosenTable();
};

void TestReportsWindow::initTestCase()
{
    // Qt Test runs this before the other tests and runs none of them if it fails, so a machine
    // without the PDF reader gives one clear failure instead of several puzzling ones.
    QCOMPARE(pdfReaderMissing(), QString());
}

void TestReportsWindow::chartAndTotalsAgreeWithTheLedger()
{
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    f.book(jan(3), u"PC1"_s, 30, UsageKind::Games);
    f.book(jan(3, 18), u"PC3"_s, 15, UsageKind::Internet);
    f.book(jan(5), u"PC3"_s, 61, UsageKind::Games);
    f.book(jan(9), u"PC1"_s, 7, UsageKind::Games);
    f.book(jan(12), u"PC2"_s, 120, UsageKind::Internet); // after the range
    f.open(QDate(2026, 1, 1), QDate(2026, 1, 10));
    QVERIFY(f.messages.said().isEmpty());

    // One bar a day of the range, each the sum of that day's detail rows.
    auto* series = qobject_cast<QBarSeries*>(f.window->ChartDays->chart()->series().value(0));
    QVERIFY(series);
    QCOMPARE(series->count(), 1);
    const QBarSet* bars = series->barSets().first();
    QCOMPARE(bars->count(), 10);
    // Days without a booking are compared too: their sum is 0 and they must still have a bar. Bar
    // positions count from 0, so 3 January is bar 2.
    for (int day = 1; day <= 10; ++day) {
        double sum = 0;
        for (const DetailRow& row :
             test::must(f.ledger.details(QDate(2026, 1, day).toString(u"dd/MM/yyyy"_s))))
            sum += row.cost.value_or(0);
        QCOMPARE(bars->at(day - 1), sum);
    }
    // A fixed amount, so that the loop above can't pass with zeros on both sides: 30 and 15
    // minutes on 3 January give 15 + 7.5.
    QCOMPARE(bars->at(2), 22.5);

    // Name, uses, minutes and amount, then the total row. PC1 has 30 + 7 = 37 minutes, which cost
    // 18.5, and PC3 has 15 + 61 = 76, which cost 38. PC2 is absent because its only booking is
    // after the range.
    QCOMPARE(gridRows(f.window->GridStations),
             (QStringList{u"PC1|2|37|18.5"_s, u"PC3|2|76|38"_s, u"المجموع|4|113|56.5"_s}));
    // The same four bookings split by kind, games 30 + 61 + 7 = 98 minutes and internet 15, so the
    // total row must equal that of the stations.
    QCOMPARE(gridRows(f.window->GridKinds),
             (QStringList{u"ألعاب|3|98|49"_s, u"أنترنيت|1|15|7.5"_s, u"المجموع|4|113|56.5"_s}));
}

void TestReportsWindow::eventsFilteredByStationAndKind()
{
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    f.event(jan(6, 9), EventKind::Opened, u"PC3"_s, 2);
    f.event(jan(6, 9, 5), EventKind::Stopped, u"PC3"_s, 2);
    f.event(jan(6, 9, 6), EventKind::Stopped, u"PC1"_s, 0);
    f.event(jan(7, 9), EventKind::Stopped, u"PC3"_s, 2);
    f.event(jan(9, 9), EventKind::Stopped, u"PC3"_s, 2); // after the range
    f.open(QDate(2026, 1, 6), QDate(2026, 1, 7));
    // With no filter chosen yet, the range alone leaves out the event of 9 January.
    QCOMPARE(f.window->GridEvents->model()->rowCount(), 4);

    // Changing the boxes is enough to filter; the range is not shown again. The station drops the
    // PC1 event and the kind drops the Opened one, which leaves two of the four.
    f.window->ComboStation->setCurrentText(u"PC3"_s);
    f.window->ComboKind->setCurrentText(eventKindTitle(EventKind::Stopped));
    const QStringList rows = gridRows(f.window->GridEvents);
    QCOMPARE(rows.size(), 2);
    // The slot is stored from 0 and shown from 1, so slot 2 reads as 3. The rows stand in order of
    // time.
    QVERIFY2(rows[0].startsWith(u"06/01/2026 09:05:00|PC3|3|"_s), qPrintable(rows[0]));
    QVERIFY2(rows[1].startsWith(u"07/01/2026 09:00:00|PC3|3|"_s), qPrintable(rows[1]));
    // The table that exports is the one shown.
    QCOMPARE(f.window->table(ReportsWindow::EventsTab).rows.size(), 2);
}

void TestReportsWindow::chartAmountsReadable_data()
{
    QTest::addColumn<QSize>("size"); // none: the size the window opens at
    QTest::newRow("opening size") << QSize();
    QTest::newRow("1024x768 screen") << QSize(1024, 740);
}

void TestReportsWindow::chartAmountsReadable()
{
    QFETCH(QSize, size);
    // The server's font, whose line is taller than the test platform's.
    const QFont before = QApplication::font();
    // Set before the window is made, so that its layout is worked out with this font from the
    // start. The guard puts the old font back even when a failed check returns early, so later
    // tests don't inherit it.
    QApplication::setFont(QFont(u"Noto Sans Arabic"_s, 9));
    const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    const QDateTime today(QDate(2026, 12, 17), QTime(10, 0));
    // Also sets the clock to 17 December, from which showWithRange() below takes the end of its
    // range.
    f.book(today, u"PC1"_s, 15, UsageKind::Games);
    QCOMPARE(f.log.flush(), QString());
    f.window = std::make_unique<ReportsWindow>(f.ledger, f.messages, f.regional, f.clock);
    f.window->showWithRange(); // this month up to today: seventeen bars
    // A default QSize is invalid, so the first data row keeps the size the window chose itself.
    if (size.isValid())
        f.window->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    QChart* chart = f.window->ChartDays->chart();
    // Lays the chart out at once; otherwise the labels could still have the geometry from before
    // the resize.
    chart->layout()->activate();

    // Every amount of the axis whole (an elided label is "..."), each within
    // the rectangle of its text.
    const auto* amounts = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    QVERIFY(amounts);
    // The only bar is 15 minutes at 0.5, or 7.5, and the axis must end on the round 8 above it.
    QCOMPARE(amounts->max(), 8.0);
    // The labels follow from the axis's own tick count: five ticks, for example, would give 0.0,
    // 2.0, 4.0, 6.0 and 8.0.
    QStringList expected;
    for (int i = 0; i < amounts->tickCount(); ++i)
        expected << u"%1"_s.arg(amounts->max() * i / (amounts->tickCount() - 1), 0, 'f', 1);
    QStringList shown;
    for (const QGraphicsItem* item : f.window->ChartDays->scene()->items()) {
        const auto* label = dynamic_cast<const QGraphicsTextItem*>(item);
        if (!label || !label->isVisible())
            continue;
        // No label of either axis cut short.
        QVERIFY2(!label->toPlainText().contains(u"..."_s) && !label->toPlainText().contains(u'…'),
                 qPrintable(label->toPlainText()));
        // Labels that are not amounts, such as the days, are only checked for being cut short.
        if (!expected.contains(label->toPlainText()))
            continue;
        shown << label->toPlainText();
        const QFontMetricsF metrics(label->font());
        QVERIFY2(metrics.horizontalAdvance(label->toPlainText()) <= label->boundingRect().width(),
                 qPrintable(label->toPlainText()));
    }
    // The scene gives its items in no useful order. Sorting as text matches the order of the
    // numbers only because each amount has one digit before the point; 10.0 would sort ahead of
    // 2.0.
    shown.sort();
    QCOMPARE(shown, expected);
    // At a glance: the bars take a good part of the window's height.
    QVERIFY2(chart->plotArea().height() >= f.window->height() / 3,
             qPrintable(u"plot %1 px high in a window of %2"_s.arg(chart->plotArea().height())
                            .arg(f.window->height())));
    // The days' table beside it keeps its columns whole.
    QVERIFY(f.window->GridDays->viewport()->width() >=
            f.window->GridDays->horizontalHeader()->length());
}

void TestReportsWindow::copiedCellsArePlainAndDrawnInOrder_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("copied");
    QTest::addColumn<QStringList>("words"); // as they stand, from left to right
    // The date and time rows depend on the short date format the test sets before it opens the
    // window.
    QTest::newRow("date") << int(ReportsWindow::DaysTab) << 0 << 0 << u"17 Dec 2026"_s
                          << QStringList{u"17"_s, u"Dec"_s, u"2026"_s};
    // A station name beginning with a sign is a hard case in a right-to-left grid, where a leading
    // "=" could be drawn on the other side of the word.
    QTest::newRow("station") << int(ReportsWindow::StationsTab) << 0 << 0 << u"=HACK"_s
                             << QStringList{u"="_s, u"HACK"_s};
    QTest::newRow("event time") << int(ReportsWindow::EventsTab) << 0 << 0
                                << u"17 Dec 2026 22:05:03"_s
                                << QStringList{u"17"_s, u"Dec"_s, u"2026"_s, u"22:05:03"_s};
    QTest::newRow("event station")
        << int(ReportsWindow::EventsTab) << 0 << 1 << u"=HACK"_s << QStringList{u"="_s, u"HACK"_s};
}

void TestReportsWindow::copiedCellsArePlainAndDrawnInOrder()
{
    QFETCH(int, tab);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, copied);
    QFETCH(QStringList, words);
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    f.regional.setShortDateFormat(u"d MMM yyyy"_s);
    const QDateTime at(QDate(2026, 12, 17), QTime(22, 5, 3));
    f.book(at, u"=HACK"_s, 15, UsageKind::Games);
    f.event(at, EventKind::Stopped, u"=HACK"_s, 0);
    f.open(QDate(2026, 12, 1), QDate(2026, 12, 31));
    // Indexed by the tab number from the data rows, so the order here must follow the window's tab
    // numbers.
    const QTableView* grids[] = {f.window->GridDays, f.window->GridKinds, f.window->GridStations,
                                 f.window->GridEvents};
    QTableView* grid = const_cast<QTableView*>(grids[tab]);
    // The drawing check below means something only in a right-to-left grid, where the parts of "17
    // Dec 2026" could change places.
    QCOMPARE(grid->layoutDirection(), Qt::RightToLeft);
    const QModelIndex cell = grid->model()->index(row, column);
    grid->setCurrentIndex(cell);

    // Ctrl+C takes the cell's text as it reads, nothing invisible with it.
    QGuiApplication::clipboard()->clear();
    QTest::keySequence(grid, QKeySequence::Copy);
    // An exact comparison, so an invisible direction mark copied along with the text fails it.
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    // Drawn in the right-to-left grid, it still reads left to right.
    QCOMPARE(readingOrderError(shownCellText(grid, cell), grid->font(), grid->layoutDirection(),
                               words, true),
             QString());
}

void TestReportsWindow::failedShowChangesNothing_data()
{
    QTest::addColumn<bool>("ledgerBroken"); // else the range ends before it starts
    // Notices and errors are recorded apart, so each row also proves that the other kind stayed
    // silent.
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QString>("errorHolds"); // the reason the error gives; empty: no error
    QTest::newRow("range ending before it starts")
        << false << QStringList{rangeEndsBeforeStartText()} << QString();
    // An error, not a notice, with the database's own words in it.
    QTest::newRow("ledger failing") << true << QStringList() << u"DayDates"_s;
}

void TestReportsWindow::failedShowChangesNothing()
{
    QFETCH(bool, ledgerBroken);
    QFETCH(QStringList, said);
    QFETCH(QString, errorHolds);
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    f.book(jan(3), u"PC1"_s, 30, UsageKind::Games);
    f.open(QDate(2026, 1, 1), QDate(2026, 1, 31));
    // Taken after a show that worked, as the state which the failed one must leave in place.
    const QStringList before = gridRows(f.window->GridDays);
    if (ledgerBroken) // another program breaks the ledger under the open window
        QCOMPARE(f.sideSql({u"DROP TABLE DayDates"_s}), QString());
    else
        f.window->setRange(QDate(2026, 1, 31), QDate(2026, 1, 1));
    // Goes through the button rather than showRange(), so the failure has to reach the user's
    // messages by the path a click takes.
    f.window->ButtonShow->click();
    QCOMPARE(f.messages.said(), said);
    if (errorHolds.isEmpty()) {
        QCOMPARE(f.messages.errors(), QStringList());
    } else {
        // Exactly one error, so a single failure isn't reported once for each table that can't be
        // read.
        QCOMPARE(f.messages.errors().size(), 1);
        QVERIFY2(f.messages.errors().first().contains(errorHolds),
                 qPrintable(f.messages.errors().first()));
    }
    QCOMPARE(gridRows(f.window->GridDays), before);
    // For the reversed range this tells whether the report was replaced, as the new one would
    // start on 31 January. With the broken ledger the range stays the same, and the grid
    // comparison does the work.
    QCOMPARE(f.window->report().from, QDate(2026, 1, 1));
}

void TestReportsWindow::tablesSaveAsPdfAndCsv_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("shown"); // texts the PDF and the CSV both hold
    // The 18.5 is the amount for PC1's 37 minutes. The column head is Arabic, so the row also
    // tests right-to-left text in the PDF.
    QTest::newRow("per station") << int(ReportsWindow::StationsTab)
                                 << QStringList{u"PC1"_s, u"=PC2"_s, u"18.5"_s,
                                                u"اسم الكومبيوتر"_s};
    QTest::newRow("events") << int(ReportsWindow::EventsTab)
                            << QStringList{u"=PC2"_s, eventKindTitle(EventKind::Stopped)};
}

void TestReportsWindow::tablesSaveAsPdfAndCsv()
{
    QFETCH(int, tab);
    QFETCH(QStringList, shown);
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    f.book(jan(3), u"PC1"_s, 37, UsageKind::Games);
    f.book(jan(4), u"=PC2"_s, 10, UsageKind::Games);
    f.event(jan(4, 11), EventKind::Stopped, u"=PC2"_s, 1);
    f.open(QDate(2026, 1, 1), QDate(2026, 1, 31));
    f.window->Tabs->setCurrentIndex(tab);
    QString asked;
    // Stands in for the file dialog: it keeps the suggested name for the checks and answers with
    // that name inside the fixture's own folder.
    f.window->setFileNameAsker([&](QWidget*, const QString& suggested) {
        asked = suggested;
        return f.dir.filePath(suggested);
    });

    f.window->ButtonPdf->click();
    // The name ends with the range in year-month-day form, while the page itself shows the dates
    // as day/month/year.
    QVERIFY(asked.endsWith(u"_2026-01-01_2026-01-31.pdf"_s));
    const QString pdf = pdfText(f.dir.filePath(asked));
    for (const QString& text : shown)
        QVERIFY2(pdf.contains(text), qPrintable(text + u" not in\n"_s + pdf));
    QVERIFY(pdf.contains(u"01/01/2026"_s)); // the range under the title

    f.window->ButtonCsv->click();
    QVERIFY(asked.endsWith(u".csv"_s));
    QFile file(f.dir.filePath(asked));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The three-byte UTF-8 mark must open the file; it is cut off before the text is searched.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QString csv = QString::fromUtf8(bytes.mid(3));
    for (const QString& text : shown)
        QVERIFY2(csv.contains(text), qPrintable(text + u" not in\n"_s + csv));
    // The station name that looks like a formula is inert in the spreadsheet.
    QVERIFY(csv.contains(u"'=PC2"_s));
    QCOMPARE(f.messages.errors(), QStringList());
}

void TestReportsWindow::cardsTabSavesTheChosenTable_data()
{
    QTest::addColumn<int>("table");
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("shown"); // cells the grid, the PDF and the CSV all hold
    QTest::addColumn<QString>("header");    // a column head of the PDF and the CSV
    QTest::addColumn<int>("rows");
    // The 22.5 is the two games cards of 3 January, 7.5 + 15, and 52.5 adds the internet card at
    // 30. The row counts here include the total row, so 3 means two groups and the total.
    QTest::newRow("cards made") << int(ReportsWindow::CardsMade) << u"cards-made"_s
                                << QStringList{u"22.5"_s, u"52.5"_s} << valueHeaderText << 3;
    // The 45 is the total of the three ended uses, 20 + 15 + 10 minutes.
    QTest::newRow("minutes used") << int(ReportsWindow::CardMinutesUsed) << u"card-minutes-used"_s
                                  << QStringList{u"PC2"_s, u"45"_s} << usesHeaderText << 4;
    // The 165 is internet, 45 minutes on card 3 and 120 on card 4; the 15 on card 1 bring the
    // total to 180.
    QTest::newRow("minutes left") << int(ReportsWindow::CardMinutesLeft) << u"card-minutes-left"_s
                                  << QStringList{u"165"_s, u"180"_s} << cardsHeaderText << 3;
}

void TestReportsWindow::cardsTabSavesTheChosenTable()
{
    QFETCH(int, table);
    QFETCH(QString, stem);
    QFETCH(QStringList, shown);
    QFETCH(QString, header);
    QFETCH(int, rows);
    ReportsFixture f;
    QCOMPARE(f.createError, QString());
    CardsFixture cards;
    QCOMPARE(cards.error, QString());
    // Built here instead of through open(), which would show the range before the card folder is
    // given, so that the hidden tab can be checked first.
    f.window = std::make_unique<ReportsWindow>(f.ledger, f.messages, f.regional, f.clock);
    QVERIFY(!f.window->Tabs->isTabVisible(ReportsWindow::CardsTab));
    // The tab appears only with a card folder, and the range has to be shown after this call for
    // the card tables to be filled.
    f.window->setCards(cards.tree.drive);
    f.window->setRange(QDate(2026, 1, 1), QDate(2026, 1, 31));
    f.window->showRange();
    QVERIFY(f.window->Tabs->isTabVisible(ReportsWindow::CardsTab));
    // One card of the fixture, number 5, has no day on record, and the summary must say so.
    QVERIFY(f.window->LabelSummary->text().contains(cardsUndatedText.arg(1)));
    f.window->Tabs->setCurrentIndex(ReportsWindow::CardsTab);
    // The data row's table number doubles as the position in the box, so both must keep the same
    // order.
    f.window->ComboCards->setCurrentIndex(table);
    const QString grid = gridRows(f.window->GridCards).join(u'\n');
    // The table that gets exported and the grid on screen must have the same number of rows.
    QCOMPARE(f.window->table(ReportsWindow::CardsTab).rows.size(), rows);
    QCOMPARE(f.window->GridCards->model()->rowCount(), rows);
    QString asked;
    f.window->setFileNameAsker([&](QWidget*, const QString& suggested) {
        asked = suggested;
        return f.dir.filePath(suggested);
    });
    f.window->ButtonPdf->click();
    // The whole name is compared, so each table must have its own stem and can't overwrite
    // another's file for the same range.
    QCOMPARE(asked, stem + u"_2026-01-01_2026-01-31.pdf"_s);
    const QString pdf = pdfText(f.dir.filePath(asked));
    f.window->ButtonCsv->click();
    QCOMPARE(asked, stem + u"_2026-01-01_2026-01-31.csv"_s);
    QFile file(f.dir.filePath(asked));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString csv = QString::fromUtf8(file.readAll());
    for (const QString& text : shown) {
        QVERIFY2(grid.contains(text), qPrintable(text + u" not in\n"_s + grid));
        QVERIFY2(pdf.contains(text), qPrintable(text + u" not in\n"_s + pdf));
        QVERIFY2(csv.contains(text), qPrintable(text + u" not in\n"_s + csv));
    }
    // Column heads are looked for in the files only, because gridRows() reads cells and not heads.
    QVERIFY2(pdf.contains(header), qPrintable(header + u" not in\n"_s + pdf));
    QVERIFY2(csv.contains(header), qPrintable(header + u" not in\n"_s + csv));
    QCOMPARE(f.messages.errors(), QStringList());
}

QTEST_MAIN(TestReportsWindow)
#include "TestReportsWindow.moc"
