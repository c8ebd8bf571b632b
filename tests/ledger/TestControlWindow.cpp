/*
 * Works the central control window much as an operator does, with clicks, keys and typed tariffs,
 * over a temporary drive that holds a real ledger and tariff file. Bookings are made through
 * ControlFixture::book, which sets the clock and, when no tariff is given, takes the one in force
 * in the window. showTables opens the ledger tables and fills the day grid, whose current row
 * decides which detail rows the second grid shows; computing totals needs those tables open.
 * Outcomes are read from the grids as shown, from the recorded messages and from the files on the
 * drive.
 */
#include "ControlFixture.h"
#include "LedgerGridModel.h"
#include "support/Must.h"
#include "support/ReadingOrder.h"

#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTest>

using namespace quendrix;
using namespace Qt::StringLiterals;
using test::ControlFixture;
using test::shown;

namespace {
// Compared to the letter. The first two are what the window says when new tariffs are refused or
// saved, the next two are the stored kinds of use.
const QString kInputError = QStringLiteral("يوجد خطأ في إدخال البيانات");
const QString kSaved = QStringLiteral("تم التخزين بنجاح");
const QString kGames = QStringLiteral("ألعاب");
const QString kInternet = QStringLiteral("أنترنيت");
// As dd/MM/yyyy texts these sort 01/02, 15/01, 16/01, so the February day stands first in the day
// grid. Several tests count rows on that basis.
const QDate kJan15(2026, 1, 15);
const QDate kJan16(2026, 1, 16);
const QDate kFeb1(2026, 2, 1);
// The error expected when totals are asked for while the tables are closed.
const QString closedDataset = QStringLiteral("Cannot perform this operation on a closed dataset");

// The expected look of one shown column; lists of these follow the order of the model's columns,
// with the hidden ones left out.
struct ColumnLook {
    QString title;
    int width;
    QVariant colour; // invalid: the grid's own
};

// Collects the shown columns first and compares afterwards. The colour is read from the cell in
// row 0, so the grid needs at least one row. A failed QCOMPARE returns only from this helper: the
// test is marked as failed, but its caller runs on.
void checkColumns(const QTableView* grid, const QList<ColumnLook>& expected)
{
    QList<ColumnLook> seen;
    for (int c = 0; c < grid->model()->columnCount(); ++c) {
        if (grid->isColumnHidden(c))
            continue;
        seen.append({grid->model()->headerData(c, Qt::Horizontal).toString(), grid->columnWidth(c),
                     grid->model()->index(0, c).data(Qt::BackgroundRole)});
    }
    // Has to come before the loop: a mismatch returns here, which keeps the index within both
    // lists.
    QCOMPARE(seen.size(), expected.size());
    for (int i = 0; i < seen.size(); ++i) {
        QCOMPARE(seen[i].title, expected[i].title);
        QCOMPARE(seen[i].width, expected[i].width);
        QCOMPARE(seen[i].colour, expected[i].colour);
    }
}
} // namespace

// Each test makes its own fixture, so no ledger, tariff file or message passes from one to the
// next. The only thing shared is the application font.
class TestControlWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void windowAndGridsAsDesigned();
    void emptyTablesAndComputeChangeNothing();
    void dayGridMovesTheDetailRows();
    void datesAndTimesKeepTheirReadingOrder_data();
    void datesAndTimesKeepTheirReadingOrder();
    void numbersInGeneralFormWithRegionalSeparator_data();
    void numbersInGeneralFormWithRegionalSeparator();
    void computeGivesEveryDayItsTotal();
    void missingLedgerShowsErrorAndEmptyGrids();
    void changeTariffs_data();
    void changeTariffs();
    void unwritableTariffFileKeepsWhatWasTyped();
    void closingRestoresSavedTariffs_data();
    void closingRestoresSavedTariffs();
    void unreadableTariffFileKeepsWindowOpen();
    void bookingWhileOpenRefreshesGrids();
    void splitterKeepsBothGridsVisible();
    void showAgainBringsToFront();
};

// QtTest calls this once ahead of the other tests, so the windows they build take this font.
void TestControlWindow::initTestCase()
{
    // The program's font: its wide Arabic ligatures and tall lines are what
    // could push the columns past their widths.
    QApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
}

// Pins the fixed look of the window: texts, size, flags, column widths and colours. A change of
// design has to be made here as well.
void TestControlWindow::windowAndGridsAsDesigned()
{
    ControlFixture f;
    // The booking comes before the window is shown because checkColumns needs a filled first row
    // for the colours.
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    QWidget main;
    // The main window is never shown; its geometry alone is what the centring is measured against.
    main.setGeometry(200, 150, 600, 400);
    f.form->showTables(&main);

    TFormControl& form = *f.form;
    QCOMPARE(form.windowTitle(), QStringLiteral("التحكم المركزي"));
    QCOMPARE(form.layoutDirection(), Qt::RightToLeft);
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(form.minimumSize(), QSize(425, 451));
    QCOMPARE(form.maximumSize(), QSize(425, 451));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!form.isModal());
    QVERIFY(form.isVisible());
    // Centred on the main window, give or take the frame the platform adds.
    QVERIFY((form.frameGeometry().center() - main.frameGeometry().center()).manhattanLength() <= 6);
    QCOMPARE(form.BitBtn12->text(), QStringLiteral("إحتساب "));
    QCOMPARE(form.BitBtn2->text(), QStringLiteral("تغيير"));
    QCOMPARE(form.BitBtn14->text(), QStringLiteral("إغلاق"));
    QCOMPARE(form.GroupBox1->title(), QStringLiteral("التعرفة لكل دقيقة"));

    // Widths and hidden fields hold after the grids were filled, which resets
    // their headers.
    QCOMPARE(form.DBGrid1->model()->rowCount(), 1);
    QCOMPARE(form.DBGrid2->model()->rowCount(), 1);
    QVERIFY(form.DBGrid1->editTriggers() == QAbstractItemView::NoEditTriggers);
    QVERIFY(form.DBGrid2->editTriggers() == QAbstractItemView::NoEditTriggers);
    checkColumns(form.DBGrid1, {{QStringLiteral("التاريخ"), 108, QColor(255, 244, 244)},
                                {QStringLiteral("المجموع"), 102, QColor(216, 243, 252)}});
    // The five shown columns are model columns 2 to 6; columns 0 and 1 are hidden. The last one
    // sets no colour of its own, hence the invalid QVariant.
    checkColumns(form.DBGrid2, {{QStringLiteral("بداية التشغيل"), 67, QColor(247, 247, 251)},
                                {QStringLiteral("مدة التشغيل"), 61, QColor(255, 255, 225)},
                                {QStringLiteral("النوع"), 47, QColor(221, 255, 221)},
                                {QStringLiteral("المبلغ"), 51, QColor(241, 235, 250)},
                                {QStringLiteral("اسم الكومبيوتر"), 146, QVariant()}});
    // 15 minutes at the games tariff of 0.5 from the fixture's file cost 7.5.
    QCOMPARE(shown(form.DBGrid2),
             (QList<QStringList>{{QStringLiteral("10:00:00"), QStringLiteral("15"), kGames,
                                  QStringLiteral("7.5"), QStringLiteral("PC1")}}));
    QVERIFY(f.messages.errors().isEmpty());
}

// An open ledger without rows is a normal state: computing totals gives no error, says nothing and
// adds no day.
void TestControlWindow::emptyTablesAndComputeChangeNothing()
{
    ControlFixture f;
    f.form->showTables(nullptr);
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(f.form->DBGrid2->model()->rowCount(), 0);

    QTest::mouseClick(f.form->BitBtn12, Qt::LeftButton);
    QCOMPARE(f.messages.errors(), QStringList());
    QCOMPARE(f.messages.said(), QStringList());
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 0);
    QVERIFY(test::must(f.ledger.days()).isEmpty());
}

void TestControlWindow::dayGridMovesTheDetailRows()
{
    ControlFixture f;
    // Stored in this order; the day rows come in the order of their key texts.
    QVERIFY(f.book(kJan15, QTime(11, 0), QStringLiteral("PC1"), 15).ok());
    // Booked after the 11:00 block although it starts earlier. The detail grid must keep the order
    // of booking and not sort by time.
    QVERIFY(f.book(kJan15, QTime(10, 30), QStringLiteral("PC2"), 60, UsageKind::Internet).ok());
    QVERIFY(f.book(kFeb1, QTime(9, 0), QStringLiteral("PC3"), 30).ok());
    QVERIFY(f.book(kJan15, QTime(12, 0), QStringLiteral("PC3"), 2).ok());
    QVERIFY(f.book(kJan16, QTime(8, 0), QStringLiteral("PC1"), 10, UsageKind::Internet).ok());
    f.form->showTables(nullptr);

    TFormControl& form = *f.form;
    // The second column is empty because no totals have been computed yet.
    QCOMPARE(shown(form.DBGrid1), (QList<QStringList>{{QStringLiteral("01/02/2026"), QString()},
                                                      {QStringLiteral("15/01/2026"), QString()},
                                                      {QStringLiteral("16/01/2026"), QString()}}));
    // After opening, the first day row is the current one, and the detail grid already follows it.
    QCOMPARE(form.currentDay(), QStringLiteral("01/02/2026"));
    QCOMPARE(shown(form.DBGrid2),
             (QList<QStringList>{{QStringLiteral("09:00:00"), QStringLiteral("30"), kGames,
                                  QStringLiteral("15"), QStringLiteral("PC3")}}));

    form.DBGrid1->setFocus();
    // The key moves on from the current row, so one step down from 01/02 reaches 15/01.
    QTest::keyClick(form.DBGrid1, Qt::Key_Down);
    QCOMPARE(form.currentDay(), QStringLiteral("15/01/2026"));
    // The costs are 15 × 0.5 = 7.5, 60 × 0.25 = 15 and 2 × 0.5 = 1; whole amounts show no decimal
    // sign.
    QCOMPARE(shown(form.DBGrid2),
             (QList<QStringList>{{QStringLiteral("11:00:00"), QStringLiteral("15"), kGames,
                                  QStringLiteral("7.5"), QStringLiteral("PC1")},
                                 {QStringLiteral("10:30:00"), QStringLiteral("60"), kInternet,
                                  QStringLiteral("15"), QStringLiteral("PC2")},
                                 {QStringLiteral("12:00:00"), QStringLiteral("2"), kGames,
                                  QStringLiteral("1"), QStringLiteral("PC3")}}));

    // A click on the last day row.
    const QModelIndex last = form.DBGrid1->model()->index(2, 0);
    // Item views take mouse events on their viewport, and visualRect is given in its coordinates,
    // so the click must be sent there and not to the grid itself.
    QTest::mouseClick(form.DBGrid1->viewport(), Qt::LeftButton, {},
                      form.DBGrid1->visualRect(last).center());
    QCOMPARE(form.currentDay(), QStringLiteral("16/01/2026"));
    QCOMPARE(shown(form.DBGrid2),
             (QList<QStringList>{{QStringLiteral("08:00:00"), QStringLiteral("10"), kInternet,
                                  QStringLiteral("2.5"), QStringLiteral("PC1")}}));
}

// The moment booked is the same in all rows, 17 December 2026 at 22:05:03; only the locale and the
// two formats differ.
void TestControlWindow::datesAndTimesKeepTheirReadingOrder_data()
{
    // words: the parts of the shown text in the order they are read; from
    // left to right, or from right to left for Arabic.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("timeFormat");
    QTest::addColumn<QStringList>("dateWords");
    QTest::addColumn<QStringList>("timeWords");
    QTest::addColumn<bool>("leftToRight");
    // AP turns the 24-hour time into a 12-hour one, so 22:05:03 is read as 10:05:03 PM.
    QTest::addRow("Latin words") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                 << "d MMM yyyy"
                                 << "h:mm:ss AP" << QStringList{u"17"_s, u"Dec"_s, u"2026"_s}
                                 << QStringList{u"10:05:03"_s, u"PM"_s} << true;
    // Without spaces to part the words, the text is divided at its separators, so that the order
    // of day, month and year can still be checked.
    QTest::addRow("digits only") << QLocale::c() << "dd/MM/yyyy"
                                 << "hh:mm:ss" << QStringList{u"17"_s, u"/12/"_s, u"2026"_s}
                                 << QStringList{u"22"_s, u":05:"_s, u"03"_s} << true;
    // The month name and the afternoon mark are asked of the locale and not spelled out, so the
    // row does not depend on the wording of Qt's locale data.
    const QLocale arabic(QLocale::Arabic, QLocale::Tunisia);
    QTest::addRow("Arabic words") << arabic << "d MMMM yyyy"
                                  << "h:mm:ss AP"
                                  << QStringList{u"17"_s, arabic.monthName(12), u"2026"_s}
                                  << QStringList{u"10:05:03"_s, arabic.pmText()} << false;
}

// The grids run from right to left, which can reorder a date or time on screen although its
// characters are right. So the laid-out text is checked here, not just the string.
void TestControlWindow::datesAndTimesKeepTheirReadingOrder()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, dateFormat);
    QFETCH(QString, timeFormat);
    QFETCH(QStringList, dateWords);
    QFETCH(QStringList, timeWords);
    QFETCH(bool, leftToRight);
    ControlFixture f(locale);
    // The formats must be set before the booking, because the ledger stores date and time as the
    // texts they produce.
    f.regional.setShortDateFormat(dateFormat);
    f.regional.setLongTimeFormat(timeFormat);
    // The tariff is written in the row's own locale; the fixture's default "0.5" would not be read
    // where the decimal sign is a comma.
    QVERIFY(f.book(QDate(2026, 12, 17), QTime(22, 5, 3), QStringLiteral("PC1"), 15,
                   UsageKind::Games, locale.toString(0.5))
                .ok());
    f.form->showTables(nullptr);
    TFormControl& form = *f.form;

    // The columns stay right to left: the first shown one stands at the right.
    for (const auto& [grid, first] : {std::pair{form.DBGrid1, 0}, std::pair{form.DBGrid2, 2}}) {
        QCOMPARE(grid->layoutDirection(), Qt::RightToLeft);
        // Positions grow to the right, so a larger one for the first shown column means that it
        // stands right of its neighbour. The detail grid starts at column 2, after its two hidden
        // ones.
        QVERIFY(grid->columnViewportPosition(first) > grid->columnViewportPosition(first + 1));
    }

    // Each cell's text laid out as the grid lays it out: right to left.
    const auto checkOrder = [&](const QTableView* grid, int column, const QStringList& words) {
        // Returns an empty text when the words stand in the expected order, otherwise a
        // description, which QCOMPARE then prints as the difference.
        return test::readingOrderError(test::shownCellText(grid, grid->model()->index(0, column)),
                                       grid->font(), grid->layoutDirection(), words, leftToRight);
    };
    QCOMPARE(checkOrder(form.DBGrid1, 0, dateWords), QString());
    QCOMPARE(checkOrder(form.DBGrid2, 2, timeWords), QString());
    // Copied, the date is the plain text, without the marks that order it.
    form.DBGrid1->setCurrentIndex(form.DBGrid1->model()->index(0, 0));
    QTest::keySequence(form.DBGrid1, QKeySequence::Copy);
    // Compared without stripping anything: shown removes the directional isolates before other
    // comparisons, but here a single one left in the copy must fail.
    QCOMPARE(QGuiApplication::clipboard()->text(), f.regional.shortDate(QDate(2026, 12, 17)));
}

// Each tariff makes one booking of the given minutes, and the total is their sum after computing.
void TestControlWindow::numbersInGeneralFormWithRegionalSeparator_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("tariffs"); // one booking of one minute... per tariff
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QStringList>("costs");
    QTest::addColumn<QString>("total");

    QTest::newRow("point") << QLocale::c() << QStringList{QStringLiteral("0.5")} << 15
                           << QStringList{QStringLiteral("7.5")} << QStringLiteral("7.5");
    // 15 × 0,5 = 7,5 and 15 × 0,25 = 3,75, together 11,25. Typed, shown and summed values all use
    // the comma.
    QTest::newRow("comma") << QLocale(QLocale::German, QLocale::Germany)
                           << QStringList{QStringLiteral("0,5"), QStringLiteral("0,25")} << 15
                           << QStringList{QStringLiteral("7,5"), QStringLiteral("3,75")}
                           << QStringLiteral("11,25");
    QTest::newRow("whole numbers without a point")
        << QLocale::c() << QStringList{QStringLiteral("0.25"), QStringLiteral("0.25")} << 60
        << QStringList{QStringLiteral("15"), QStringLiteral("15")} << QStringLiteral("30");
    // In doubles 0.1 + 0.2 is 0.30000000000000004; the grid must round that for display to 0.3.
    QTest::newRow("the last bit of a sum is not shown")
        << QLocale::c() << QStringList{QStringLiteral("0.1"), QStringLiteral("0.2")} << 1
        << QStringList{QStringLiteral("0.1"), QStringLiteral("0.2")} << QStringLiteral("0.3");
    // 1234 × 10 = 12340, which this locale would otherwise group as 12,340.
    QTest::newRow("no grouping") << QLocale(QLocale::English, QLocale::UnitedStates)
                                 << QStringList{QStringLiteral("10")} << 1234
                                 << QStringList{QStringLiteral("12340")} << QStringLiteral("12340");
}

void TestControlWindow::numbersInGeneralFormWithRegionalSeparator()
{
    QFETCH(QLocale, locale);
    QFETCH(QStringList, tariffs);
    QFETCH(int, minutes);
    QFETCH(QStringList, costs);
    QFETCH(QString, total);

    ControlFixture f(locale);
    // The bookings share day, time and station, yet each must become a row of its own.
    for (const QString& tariff : tariffs) {
        const Result<qint64> r =
            f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), minutes, UsageKind::Games, tariff);
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }
    f.form->showTables(nullptr);
    QStringList seen;
    // Counting only shown columns, 3 is the cost; in the model it is column 5.
    for (const QStringList& row : shown(f.form->DBGrid2))
        seen << row[3];
    QCOMPARE(seen, costs);
    QCOMPARE(shown(f.form->DBGrid1).value(0).value(1), QString()); // not yet recounted

    QTest::mouseClick(f.form->BitBtn12, Qt::LeftButton);
    // value gives an empty text if a row or column is missing, so a wrong grid fails the
    // comparison and does not run past the list.
    QCOMPARE(shown(f.form->DBGrid1).value(0).value(1), total);
    QVERIFY(f.messages.errors().isEmpty());
}

// Totals are formed anew from the detail rows and replace what stood there, whether it was null,
// stale or without any details.
void TestControlWindow::computeGivesEveryDayItsTotal()
{
    ControlFixture f;
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    QVERIFY(f.book(kJan15, QTime(10, 5), QStringLiteral("PC2"), 60, UsageKind::Internet).ok());
    QVERIFY(f.book(kJan16, QTime(10, 0), QStringLiteral("PC1"), 4).ok());
    // A day row without detail rows, and a stale total.
    QCOMPARE(f.sideSql({QStringLiteral("INSERT INTO SumDays VALUES ('14/01/2026', 8)"),
                        QStringLiteral("UPDATE SumDays SET SumDay = 99 WHERE DateDay = "
                                       "'16/01/2026'")}),
             QString());
    f.form->showTables(nullptr);
    // The middle row is chosen so that a grid that falls back to its first row after the refresh
    // is noticed.
    f.form->DBGrid1->setCurrentIndex(f.form->DBGrid1->model()->index(1, 0));
    QCOMPARE(f.form->currentDay(), QStringLiteral("15/01/2026"));

    QTest::mouseClick(f.form->BitBtn12, Qt::LeftButton);
    // The day without details goes from 8 to 0, 15/01 gets 7.5 + 15 = 22.5, and the stale 99
    // becomes 4 × 0.5 = 2.
    QCOMPARE(shown(f.form->DBGrid1),
             (QList<QStringList>{{QStringLiteral("14/01/2026"), QStringLiteral("0")},
                                 {QStringLiteral("15/01/2026"), QStringLiteral("22.5")},
                                 {QStringLiteral("16/01/2026"), QStringLiteral("2")}}));
    QCOMPARE(f.form->currentDay(), QStringLiteral("15/01/2026")); // keeps its place
    // The detail grid is still filled for the kept day after the refresh.
    QCOMPARE(shown(f.form->DBGrid2).size(), 2);
    QCOMPARE(f.messages.said(), QStringList()); // no message follows
    QCOMPARE(f.messages.errors(), QStringList());
}

// A ledger that cannot be opened must not keep the window from showing, and the operator can try
// again later without closing it.
void TestControlWindow::missingLedgerShowsErrorAndEmptyGrids()
{
    ControlFixture f(QLocale::c(), false);
    f.form->showTables(nullptr);
    QVERIFY(f.form->isVisible());
    // One message only, although two grids stay empty.
    QCOMPARE(f.messages.errors().size(), 1);
    // The message names the Windows path, not the place on the temporary drive where the file was
    // really looked for.
    QVERIFY2(f.messages.errors()[0].startsWith(QStringLiteral(
                 "Cannot open file \"C:\\Program Files\\Vorlandix\\QuendrixServer\\Data\\")),
             qPrintable(f.messages.errors()[0]));
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 0);
    QVERIFY(!QFileInfo::exists(f.ledgerPath())); // never made up empty

    // Cleared so that the next comparison sees only the message from computing.
    f.messages.clear();
    QTest::mouseClick(f.form->BitBtn12, Qt::LeftButton);
    QCOMPARE(f.messages.errors(), QStringList{closedDataset});

    // Once the ledger is there, the board's button opens the tables.
    QCOMPARE(createLedgerDatabase(f.ledgerPath()), QString());
    // Booking does not depend on the window having its tables open, so it succeeds before the
    // second showTables.
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    f.messages.clear();
    // The window is still visible from the failed try. Calling this again must try the ledger once
    // more and not merely raise the window.
    f.form->showTables(nullptr);
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(f.messages.errors(), QStringList());
}

// Either said or error is filled in each row, never both: said is the window's own message, error
// the text of a failed conversion. The file column holds the bytes expected afterwards, the old
// ones where nothing was saved.
void TestControlWindow::changeTariffs_data()
{
    QTest::addColumn<QString>("games");
    QTest::addColumn<QString>("internet");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QByteArray>("file"); // afterwards

    const QByteArray old = "0.5\r\n0.25\r\n";
    // 0 and 10 are both still allowed; 10.01 and -0.5 below lie just outside the range.
    QTest::newRow("0 saved") << QStringLiteral("0") << QStringLiteral("0.25") << kSaved << QString()
                             << QByteArray("0\r\n0.25\r\n");
    QTest::newRow("10 saved") << QStringLiteral("10") << QStringLiteral("0.3") << kSaved
                              << QString() << QByteArray("10\r\n0.3\r\n");
    // The text goes into the file as typed: the last zero of 0.50 and the blank before 1.25 are
    // kept, and no number is written back in a form of its own.
    QTest::newRow("saved as typed") << QStringLiteral("0.50") << QStringLiteral(" 1.25") << kSaved
                                    << QString() << QByteArray("0.50\r\n 1.25\r\n");
    // The refusals in this table all come from the games text; the internet text is stored as it
    // stands.
    QTest::newRow("internet not a number saved without a word")
        << QStringLiteral("0.5") << QStringLiteral("abc") << kSaved << QString()
        << QByteArray("0.5\r\nabc\r\n");
    QTest::newRow("10.01 refused")
        << QStringLiteral("10.01") << QStringLiteral("1") << kInputError << QString() << old;
    QTest::newRow("-0.5 refused") << QStringLiteral("-0.5") << QStringLiteral("1") << kInputError
                                  << QString() << old;
    // Read as 1000, so it is a number and is refused for its range, with the message for wrong
    // input and not the one for conversion.
    QTest::newRow("1e3 refused") << QStringLiteral("1e3") << QStringLiteral("1") << kInputError
                                 << QString() << old;
    QTest::newRow("empty") << QString() << QStringLiteral("1") << QString()
                           << QStringLiteral("'' is not a valid floating point value") << old;
    QTest::newRow("abc") << QStringLiteral("abc") << QStringLiteral("1") << QString()
                         << QStringLiteral("'abc' is not a valid floating point value") << old;
    QTest::newRow("comma in a point locale")
        << QStringLiteral("0,5") << QStringLiteral("1") << QString()
        << QStringLiteral("'0,5' is not a valid floating point value") << old;
    // 400 nines are far beyond the largest double, about 1.8e308. The overflow counts as a text
    // that is not a number, not as one out of range.
    const QString huge(400, QLatin1Char('9'));
    QTest::newRow("very long number")
        << huge << QStringLiteral("1") << QString()
        << QStringLiteral("'%1' is not a valid floating point value").arg(huge) << old;
}

// Changes both fields, clicks the button once and compares messages, file and tariffs in force.
void TestControlWindow::changeTariffs()
{
    QFETCH(QString, games);
    QFETCH(QString, internet);
    QFETCH(QString, said);
    QFETCH(QString, error);
    QFETCH(QByteArray, file);

    ControlFixture f;
    f.form->showTables(nullptr);
    f.form->Edit2->setText(games);
    f.form->Edit3->setText(internet);
    QTest::mouseClick(f.form->BitBtn2, Qt::LeftButton);

    // An empty column stands for no message at all, not for a message without text.
    QCOMPARE(f.messages.said(), said.isEmpty() ? QStringList() : QStringList{said});
    QCOMPARE(f.messages.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(f.tariffBytes(), file);
    // The tariffs in force are the texts in the fields, saved or not: after a refusal the typed
    // ones still count.
    QCOMPARE(f.form->tariffsInForce().games, games);
    QCOMPARE(f.form->tariffsInForce().internet, internet);
    // Only the tariff file sits in its folder: no temporary file left behind.
    QCOMPARE(QDir(QFileInfo(f.tariffPath()).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("costControl.inf")});
}

void TestControlWindow::unwritableTariffFileKeepsWhatWasTyped()
{
    ControlFixture f;
    f.form->showTables(nullptr);
    // The file gives way to a folder of the same name, so writing fails whatever rights the test
    // runs with.
    QVERIFY(QFile::remove(f.tariffPath()));
    QVERIFY(QDir().mkdir(f.tariffPath())); // a folder where the file should be
    f.form->Edit2->setText(QStringLiteral("0.7"));
    f.form->Edit3->setText(QStringLiteral("0.9"));

    QTest::mouseClick(f.form->BitBtn2, Qt::LeftButton);
    // The message of success must not appear when the write failed.
    QCOMPARE(f.messages.said(), QStringList());
    QCOMPARE(f.messages.errors().size(), 1);
    QVERIFY2(f.messages.errors()[0].startsWith(
                 QStringLiteral("Cannot create file \"C:\\Program Files\\Vorlandix\\"
                                "QuendrixServer\\commandServer\\costControl.inf\"")),
             qPrintable(f.messages.errors()[0]));
    // The failed write does not reset the fields, so the operator can try again without typing
    // anew.
    QCOMPARE(f.form->tariffsInForce().games, QStringLiteral("0.7"));
    QCOMPARE(f.form->tariffsInForce().internet, QStringLiteral("0.9"));
}

// The three ways of closing must all end in the same state.
void TestControlWindow::closingRestoresSavedTariffs_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close button") << QStringLiteral("button");
    QTest::newRow("Esc") << QStringLiteral("escape");
    QTest::newRow("title bar") << QStringLiteral("title");
}

// Closing drops unsaved tariffs in favour of those in the file and closes the tables, so the next
// opening starts from what is stored.
void TestControlWindow::closingRestoresSavedTariffs()
{
    QFETCH(QString, how);

    ControlFixture f;
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    f.form->showTables(nullptr);
    // Keyboard focus takes effect only in the active window, and the typing and the Esc key below
    // depend on it.
    QVERIFY(QTest::qWaitForWindowActive(f.form.get()));
    // Typed, used by a booking, never saved.
    f.form->Edit2->setFocus();
    // With the old text selected, the typed 2 replaces 0.5 and is not added to it.
    f.form->Edit2->selectAll();
    QTest::keyClicks(f.form->Edit2, QStringLiteral("2"));
    QCOMPARE(f.form->tariffsInForce().games, QStringLiteral("2"));
    // No tariff is passed, so the fixture takes the unsaved 2 from the window: 10 × 2 = 20 in the
    // second detail row.
    QVERIFY(f.book(kJan15, QTime(10, 1), QStringLiteral("PC2"), 10).ok());
    QCOMPARE(shown(f.form->DBGrid2).value(1).value(3), QStringLiteral("20"));
    // Different from both the first and the typed values, so 0.75 and 0.3 can only appear if
    // closing reads the file again and does not restore remembered texts.
    f.writeTariffs("0.75\r\n0.3\r\n"); // saved meanwhile by another hand

    if (how == QStringLiteral("button"))
        QTest::mouseClick(f.form->BitBtn14, Qt::LeftButton);
    else if (how == QStringLiteral("escape"))
        QTest::keyClick(f.form->Edit2, Qt::Key_Escape);
    else
        f.form->close();

    QVERIFY(!f.form->isVisible());
    // The grid is emptied together with the closed tables.
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 0);
    QCOMPARE(f.form->tariffsInForce().games, QStringLiteral("0.75"));
    QCOMPARE(f.form->tariffsInForce().internet, QStringLiteral("0.3"));
    QCOMPARE(f.messages.errors(), QStringList());
    // Its tables are closed: compute is refused.
    f.form->BitBtn12Click();
    QCOMPARE(f.messages.errors(), QStringList{closedDataset});
    f.messages.clear();

    // The next opening shows the saved values and the ledger as it is.
    f.form->showTables(nullptr);
    QCOMPARE(f.form->Edit2->text(), QStringLiteral("0.75"));
    // Both bookings are still there; dropping the typed tariff does not touch what was charged
    // with it.
    QCOMPARE(shown(f.form->DBGrid2).size(), 2);
}

// Closing has to read the saved tariffs first. If that fails, the window stays as it was, with
// tables open and typed values kept.
void TestControlWindow::unreadableTariffFileKeepsWindowOpen()
{
    ControlFixture f;
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    f.form->showTables(nullptr);
    f.form->Edit2->setText(QStringLiteral("3"));
    // With the file gone, the restoring of tariffs on closing has nothing to read.
    QVERIFY(QFile::remove(f.tariffPath()));

    QTest::mouseClick(f.form->BitBtn14, Qt::LeftButton);
    QCOMPARE(f.messages.errors().size(), 1);
    QVERIFY2(f.messages.errors()[0].startsWith(
                 QStringLiteral("Cannot open file \"C:\\Program Files\\Vorlandix\\QuendrixServer\\"
                                "commandServer\\costControl.inf\". ")),
             qPrintable(f.messages.errors()[0]));
    QVERIFY(f.form->isVisible());
    // The rows are still shown, so the tables were not closed ahead of the failed read.
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 1);
    QCOMPARE(f.form->tariffsInForce().games, QStringLiteral("3"));
}

// A booking made elsewhere in the program must reach the open grids without losing the operator's
// place.
void TestControlWindow::bookingWhileOpenRefreshesGrids()
{
    ControlFixture f;
    QVERIFY(f.book(kJan16, QTime(9, 0), QStringLiteral("PC1"), 15).ok());
    QVERIFY(f.book(kJan15, QTime(9, 0), QStringLiteral("PC2"), 10).ok());
    f.form->showTables(nullptr);
    // Row 1 is 16/01, since 15/01 sorts before it although it was booked later.
    f.form->DBGrid1->setCurrentIndex(f.form->DBGrid1->model()->index(1, 0));
    QCOMPARE(f.form->currentDay(), QStringLiteral("16/01/2026"));
    QCOMPARE(shown(f.form->DBGrid2).size(), 1);

    // A booking of the shown day and the first booking of a new day that sorts first.
    QVERIFY(f.book(kJan16, QTime(9, 30), QStringLiteral("PC3"), 60, UsageKind::Internet).ok());
    // This new row pushes 16/01 from row 1 to row 2. The place must therefore be kept by day key,
    // as keeping the row number would land on 15/01.
    QVERIFY(f.book(kFeb1, QTime(9, 0), QStringLiteral("PC4"), 4).ok());

    QCOMPARE(shown(f.form->DBGrid1),
             (QList<QStringList>{{QStringLiteral("01/02/2026"), QString()},
                                 {QStringLiteral("15/01/2026"), QString()},
                                 {QStringLiteral("16/01/2026"), QString()}}));
    QCOMPARE(f.form->currentDay(), QStringLiteral("16/01/2026"));
    QCOMPARE(shown(f.form->DBGrid2),
             (QList<QStringList>{{QStringLiteral("09:00:00"), QStringLiteral("15"), kGames,
                                  QStringLiteral("7.5"), QStringLiteral("PC1")},
                                 {QStringLiteral("09:30:00"), QStringLiteral("60"), kInternet,
                                  QStringLiteral("15"), QStringLiteral("PC3")}}));

    // Compute keeps working.
    QTest::mouseClick(f.form->BitBtn12, Qt::LeftButton);
    QCOMPARE(f.messages.errors(), QStringList());
    // 4 × 0.5 = 2 and 10 × 0.5 = 5; the last day has 15 × 0.5 + 60 × 0.25 = 22.5.
    QCOMPARE(shown(f.form->DBGrid1),
             (QList<QStringList>{{QStringLiteral("01/02/2026"), QStringLiteral("2")},
                                 {QStringLiteral("15/01/2026"), QStringLiteral("5")},
                                 {QStringLiteral("16/01/2026"), QStringLiteral("22.5")}}));

    // A booking while the window is closed leaves it closed and empty.
    QVERIFY(f.form->close());
    // The booking itself must still succeed, as the ledger takes it whether the window is open or
    // not.
    QVERIFY(f.book(kFeb1, QTime(9, 5), QStringLiteral("PC4"), 4).ok());
    QCOMPARE(f.form->DBGrid1->model()->rowCount(), 0);
    f.form->BitBtn12Click();
    QCOMPARE(f.messages.errors(), QStringList{closedDataset});
}

// Neither grid may be squeezed below 50 pixels, whether the sizes are set by code or by dragging.
void TestControlWindow::splitterKeepsBothGridsVisible()
{
    ControlFixture f;
    f.form->showTables(nullptr);
    QSplitter* splitter = f.form->Splitter1;
    // Splitters let their children collapse to nothing by default, so this has to be switched off.
    QVERIFY(!splitter->childrenCollapsible());
    QCOMPARE(splitter->sizes().value(0), 80);

    // Asks for nothing at all on one side and far more than the window's height on the other; the
    // splitter has to hold back the minimum for the first grid.
    splitter->setSizes({0, 1000});
    QVERIFY2(splitter->sizes().value(0) >= 50, qPrintable(QString::number(splitter->sizes()[0])));
    splitter->setSizes({1000, 0});
    QVERIFY2(splitter->sizes().value(1) >= 50, qPrintable(QString::number(splitter->sizes()[1])));

    // Dragged with the mouse as far as it goes, upwards and downwards.
    QSplitterHandle* handle = splitter->handle(1);
    // 1000 pixels lead well past the window, which is 451 high, in either direction.
    for (int towards : {-1000, 1000}) {
        // Taken anew in each round in the handle's own coordinates, which stay valid after the
        // first drag has moved it.
        const QPoint grip = handle->rect().center();
        QTest::mousePress(handle, Qt::LeftButton, {}, grip);
        // A splitter handle follows the mouse only while the left button is held, so the event
        // carries it as the button state. The button that caused the event is none, as this is a
        // move.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(0, towards)),
                         handle->mapToGlobal(QPointF(grip + QPoint(0, towards))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, towards));
        QVERIFY2(splitter->sizes().value(0) >= 50 && splitter->sizes().value(1) >= 50,
                 qPrintable(
                     QStringLiteral("%1 %2").arg(splitter->sizes()[0]).arg(splitter->sizes()[1])));
    }
}

// Showing an open window again must leave its position, current day and messages alone.
void TestControlWindow::showAgainBringsToFront()
{
    ControlFixture f;
    QVERIFY(f.book(kJan15, QTime(10, 0), QStringLiteral("PC1"), 15).ok());
    QWidget main;
    main.setGeometry(100, 100, 500, 500);
    f.form->showTables(&main);
    f.form->DBGrid1->setCurrentIndex(f.form->DBGrid1->model()->index(0, 0));
    // Far from the centred position over the main window, so a second centring would be seen.
    f.form->move(10, 10); // the operator moved it

    f.form->showTables(&main);
    QVERIFY(f.form->isVisible());
    QCOMPARE(f.form->pos(), QPoint(10, 10)); // not centred again while it is open
    QCOMPARE(f.form->currentDay(), QStringLiteral("15/01/2026"));
    QCOMPARE(f.messages.errors(), QStringList());
    // Still a single top-level window, raised and not made a second time.
    QCOMPARE(QApplication::topLevelWidgets().count(&*f.form), 1);
}

// Widgets, focus and clipboard need the QApplication that this macro sets up in a program built
// with Qt Widgets.
QTEST_MAIN(TestControlWindow)
#include "TestControlWindow.moc"
