/*
 * Drives the card generator window through its own controls, found by object name, and checks what
 * a user would see and what ends up on disk. Each test builds its own Window, picks a table with
 * Button1 or Button2, fills the edit boxes and presses a button, then compares the recorded
 * messages, the grid and the rows read back from the card file. Card creation goes on after the
 * click has returned, so a test must wait for runFinished before it reads the rows of a whole run.
 * Tests with many cases take them from the matching _data slot, while the rest walk through one
 * scenario.
 */
#include "CardTestSupport.h"
#include "Messages.h"
#include "TForm2.h"
#include "TForm3.h"
#include "support/ManualClock.h"
#include "support/ReadingOrder.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
// Expected texts are compared in full, so a change of wording in the window has to be made here
// too. dataError goes with a games price out of range, countError with a count out of range, and
// closedError with a run started before a table was chosen.
const QString createCaption = u"إنشاء بطاقات جديدة"_s;
const QString dataError = u"يوجد خطأ في إدخال البيانات"_s;
const QString countError = u"الرقم المدخل أكبر من 1000 أو أصغر من 1"_s;
const QString saved = u"تم التخزين بنجاح"_s;
const QString closedError = u"Cannot perform this operation on a closed dataset"_s;

// A card generator window on a fresh tree, shown offscreen.
struct Window {
    // The order of these members matters: form is built from references to the four above it, so
    // they must exist before it and, as members are destroyed in reverse, outlive it.
    CardTree tree;
    RecordedMessages messages;
    ManualClock clock;
    SystemRandom random;
    TForm2 form{tree.drive, messages, clock, random};
    int beeps = 0;

    explicit Window(bool shown = true)
    {
        // Counts the beeps instead of sounding them, so that countBoxFilter can compare the
        // number.
        form.setBeep([this] { ++beeps; });
        // With no waiting time for a busy database, the run in
        // lockedTableStopsRunKeepingEarlierCards meets its lock error at once.
        form.setBusyTimeoutMs(0);
        if (shown)
            form.show();
    }
    // Finds a control by object name and type, at any depth below the form. A missing name or a
    // wrong type ends the whole test program through qFatal, so callers can use the result without
    // a null check.
    template <typename T = QWidget> T* get(const char* name)
    {
        T* w = form.findChild<T*>(QLatin1String(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    QLineEdit* edit(const char* name) { return get<QLineEdit>(name); }
    // Sends real mouse events to the middle of the button, so a disabled button ignores them just
    // as it would for a user. The test of a second run relies on this.
    void click(const char* name) { QTest::mouseClick(get<QAbstractButton>(name), Qt::LeftButton); }
    // Presses the create button and waits for the run, if one starts, to end.
    bool createAndWait()
    {
        // The spy has to exist before the click, or a signal sent during the click itself would go
        // unseen.
        QSignalSpy finished(&form, &TForm2::runFinished);
        click("BitBtn1");
        // Nothing is running after the click when the input was refused. That counts as success
        // only if no runFinished came either, so the same helper serves both accepted and refused
        // input.
        if (!form.isRunning())
            return finished.isEmpty();
        // Gives the run up to 300000 ms, that is five minutes, and returns false if the signal has
        // not come by then.
        return finished.wait(300000);
    }
    // Reads the rows from the table's file rather than from the grid, so a test sees what was
    // stored and not what the window believes. The default is the table that Button2 opens;
    // Button1 opens TempCards.
    QList<CardRow> cards(CardDatabase::Which w = CardDatabase::Which::Cards)
    {
        return readCards(tree.cardFile(w));
    }
};
} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first. A slot named
// like another with _data added is not a test: it supplies the rows for which the other is run.
class TestCardWindow : public QObject {
    Q_OBJECT
private slots:
    // The Card program's font, which changes what the style makes of the grid.
    void initTestCase() { QApplication::setFont(QFont(u"Noto Sans Arabic"_s, 9)); }
    void controlsAsDesigned();
    void gridColumns();
    void createChecks_data();
    void createChecks();
    void internetPrice50();
    void runMakesDistinctCardsAndShowsEach();
    void runLeavesWindowResponsiveAndRefusesSecondRun();
    void lockedTableStopsRunKeepingEarlierCards();
    void countBoxFilter_data();
    void countBoxFilter();
    void search();
    void buttonsChooseTheTable();
    void cardListAlwaysReadsCardTable();
    void cardListPdf_data();
    void cardListPdf();
    void prices_data();
    void prices();
    void pricesSavedTwiceKeepSecondPair();
    void pricesFileThatCannotBeWritten();
    void closeHides();
};

void TestCardWindow::controlsAsDesigned()
{
    Window w;
    QCOMPARE(w.form.windowTitle(), u"منشئ البطاقات"_s);
    QCOMPARE(w.form.layoutDirection(), Qt::RightToLeft);
    QCOMPARE(w.form.size(), QSize(787, 542));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    QCOMPARE(w.form.minimumSize(), w.form.maximumSize());
    QVERIFY(w.form.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!(w.form.windowFlags() & Qt::WindowMaximizeButtonHint));

    QCOMPARE(w.edit("Edit1")->text(), u"10"_s);
    QCOMPARE(w.edit("Edit2")->text(), u"0.5"_s);
    QCOMPARE(w.edit("Edit3")->text(), u"0.5"_s);
    QCOMPARE(w.edit("Edit4")->text(), QString());
    // Captions are checked by object name, so two buttons with swapped texts fail even though the
    // set of texts is the same.
    const std::pair<const char*, QString> captions[] = {
        {"RadioButton1", u"ربع ساعة"_s}, {"RadioButton2", u"نصف ساعة"_s},
        {"RadioButton3", u"ساعة"_s},     {"RadioButton4", u"ساعتان"_s},
        {"RadioButton5", u"ألعاب"_s},    {"RadioButton6", u"أنترنيت"_s},
        {"BitBtn1", createCaption},      {"BitBtn2", u"تغيير"_s},
        {"BitBtn3", u"طباعة"_s},         {"Button1", u"Button1"_s},
        {"Button2", u"Button2"_s},       {"BitBtn4", u"إغلاق"_s}};
    for (const auto& [name, caption] : captions)
        QCOMPARE(w.get<QAbstractButton>(name)->text(), caption);
    // The window starts with a quarter of an hour and games cards, which is what a test gets if it
    // clicks no radio button.
    QVERIFY(w.get<QRadioButton>("RadioButton1")->isChecked());
    QVERIFY(w.get<QRadioButton>("RadioButton5")->isChecked());
    // One category and one kind at any time.
    w.click("RadioButton4");
    // RadioButton1 to 4 exclude one another and so do 5 and 6, but the two groups are independent.
    // After these two clicks the former choice in each group must be off.
    w.click("RadioButton6");
    for (const char* name : {"RadioButton1", "RadioButton2", "RadioButton3", "RadioButton5"})
        QVERIFY(!w.get<QRadioButton>(name)->isChecked());
    QStringList frames;
    for (const QGroupBox* g : w.form.findChildren<QGroupBox*>())
        frames << g->title();
    // Comparing whole lists also pins the number of group boxes and the order in which
    // findChildren returns them.
    QCOMPARE(frames, QStringList({u"فئة البطاقة"_s, u"نوع البطاقة"_s, u"التعرفة لكل دقيقة"_s}));
    QVERIFY(w.get<QProgressBar>("ProgressBar1"));
}

void TestCardWindow::gridColumns()
{
    // As the Card program does it: the table chosen before the window shows.
    Window w(false);
    // The handler is called directly because the window is still hidden and there is nothing on
    // screen to click.
    w.form.Button2Click();
    w.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.form));
    auto* grid = w.get<QTableView>("DBGrid1");
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The width must already be right while the table is empty, before a run adds rows.
    QCOMPARE(grid->columnWidth(0), 38);
    QVERIFY(w.createAndWait());
    const QStringList titles = {u"تسلسل"_s,           u"رقم البطاقة"_s,    u"فئة البطاقة/د"_s,
                                u"وضع البطاقة"_s,     u"الزمن المتبقي "_s, u"الثمن"_s,
                                u"تاريخ الإستخدام"_s, u"النوع"_s};
    QAbstractItemModel* m = grid->model();
    QCOMPARE(m->columnCount(), 8);
    // Ten rows come from the count box, which was left at its initial 10.
    QCOMPARE(m->rowCount(), 10);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(m->headerData(c, Qt::Horizontal).toString(), titles.at(c));
    // Columns 2, 4 and 7 have no width of their own. They are compared with the header's default
    // section size, which may differ between styles and fonts, rather than with a fixed number.
    const int def = grid->horizontalHeader()->defaultSectionSize();
    const int widths[] = {38, 93, def, 63, def, 45, 74, def};
    for (int c = 0; c < 8; ++c)
        QCOMPARE(grid->columnWidth(c), widths[c]);
    const QModelIndex num = m->index(0, 1);
    // Only some columns are tinted: 1 and 4 each have their own colour, while column 2 must return
    // no brush at all so that the view's normal background shows.
    QCOMPARE(num.data(Qt::BackgroundRole).value<QColor>(), QColor(240, 244, 244));
    QCOMPARE(m->index(0, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(244, 240, 244));
    QVERIFY(!m->index(0, 2).data(Qt::BackgroundRole).isValid());
    // AlignAbsolute keeps AlignRight on the physical right; without it a right-to-left grid would
    // mirror it to the left. The mask leaves out other flags, such as vertical alignment.
    QCOMPARE(num.data(Qt::TextAlignmentRole).toInt() & (Qt::AlignRight | Qt::AlignAbsolute),
             int(Qt::AlignRight | Qt::AlignAbsolute));
    // The newest card is the current row after a run.
    QCOMPARE(grid->currentIndex().row(), 9);
    // A date of use, as the program that redeems cards writes it, keeps its
    // reading order in the right-to-left grid.
    QSqlQuery used(w.form.table().connection());
    QVERIFY(used.exec(u"UPDATE Card SET UseFirstTime = '17 Dec 2026' WHERE Auto = 1"_s));
    w.form.table().refresh();
    QCOMPARE(m->index(0, 6).data().toString(), u"17 Dec 2026"_s);
    // Checks the text as the cell displays it, not just the stored string: day, month and year
    // must be read in that order although the grid runs right to left. An empty result means no
    // error.
    QCOMPARE(readingOrderError(shownCellText(grid, m->index(0, 6)), grid->font(),
                               grid->layoutDirection(), {u"17"_s, u"Dec"_s, u"2026"_s}, true),
             QString());
}

// Each row gives the three edit boxes, the kind of card and whether a table is open, then the
// plain messages, the error messages, the number of cards stored and the text left in the count
// box.
void TestCardWindow::createChecks_data()
{
    QTest::addColumn<QString>("games");
    QTest::addColumn<QString>("internet");
    QTest::addColumn<QString>("count");
    QTest::addColumn<bool>("internetKind");
    QTest::addColumn<bool>("tableChosen");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<int>("created");
    QTest::addColumn<QString>("countAfter");
    const QStringList none;
    // 1000 is the highest count allowed, so the whole run must go through and leave the box as
    // typed.
    QTest::addRow("count 1000 accepted")
        << "0.5"
        << "0.5"
        << "1000" << false << true << none << none << 1000 << "1000";
    // A whole number outside 1 to 1000 gives a plain message, creates nothing and sets the box
    // back to 10.
    for (const char* count : {"1001", "0", "-5"})
        QTest::addRow("count %s refused", count)
            << "0.5"
            << "0.5" << count << false << true << QStringList{countError} << none << 0 << "10";
    // Text that is no integer gives an error message instead and stays in the box. 99999999999
    // belongs here although it is all digits, because it does not fit a 32-bit integer, whose
    // highest value is 2147483647.
    for (const char* count : {"", "abc", "99999999999"})
        QTest::addRow("count '%s' not a number", count)
            << "0.5"
            << "0.5" << count << false << true << none
            << QStringList{u"'%1' is not a valid integer value"_s.arg(QLatin1String(count))} << 0
            << count;
    // Both ends of the range for the games price are allowed: 0 and 10 pass, while 10.01 and -1
    // below are refused.
    for (const char* price : {"0", "10"})
        QTest::addRow("games price %s accepted", price)
            << price << "0.5"
            << "3" << false << true << none << none << 3 << "3";
    for (const char* price : {"10.01", "-1"})
        QTest::addRow("games price %s refused", price)
            << price << "0.5"
            << "3" << false << true << QStringList{dataError} << none << 0 << "3";
    for (const char* price : {"", "abc"})
        QTest::addRow("games price '%s' not a number", price)
            << price << "0.5"
            << "3" << false << true << none
            << QStringList{u"'%1' is not a valid floating point value"_s.arg(QLatin1String(price))}
            << 0 << "3";
    // The price is checked first and ends the attempt, so the count is never judged: the box keeps
    // its 0 instead of going back to 10.
    QTest::addRow("price and count both out: only the price message")
        << "11"
        << "0.5"
        << "0" << false << true << QStringList{dataError} << none << 0 << "0";
    // The internet price is read only when internet cards are made. The same "abc" stops this run
    // but does not disturb the games cards in the next row.
    QTest::addRow("internet price not a number, internet cards")
        << "0.5"
        << "abc"
        << "3" << true << true << none
        << QStringList{u"'abc' is not a valid floating point value"_s} << 0 << "3";
    QTest::addRow("internet price not a number, games cards")
        << "0.5"
        << "abc"
        << "2" << false << true << none << none << 2 << "2";
    // Good input passes the checks and fails only when the table is needed, so an error message
    // appears and the count stays.
    QTest::addRow("no table chosen")
        << "0.5"
        << "0.5"
        << "3" << false << false << none << QStringList{closedError} << 0 << "3";
    // A bad count is refused before the table is touched, so the closed table goes unmentioned.
    QTest::addRow("no table chosen, count checked first")
        << "0.5"
        << "0.5"
        << "0" << false << false << QStringList{countError} << none << 0 << "10";
}

void TestCardWindow::createChecks()
{
    QFETCH(QString, games);
    QFETCH(QString, internet);
    QFETCH(QString, count);
    QFETCH(bool, internetKind);
    QFETCH(bool, tableChosen);
    QFETCH(QStringList, said);
    QFETCH(QStringList, errors);
    QFETCH(int, created);
    QFETCH(QString, countAfter);
    Window w;
    if (tableChosen)
        w.click("Button2");
    w.edit("Edit1")->setText(count);
    w.edit("Edit2")->setText(games);
    w.edit("Edit3")->setText(internet);
    if (internetKind)
        w.click("RadioButton6");
    // Holds for refused rows as well: createAndWait then returns true at once, provided no run
    // ended.
    QVERIFY(w.createAndWait());
    QCOMPARE(w.messages.said(), said);
    QCOMPARE(w.messages.errors(), errors);
    QCOMPARE(w.cards().size(), created);
    QCOMPARE(w.edit("Edit1")->text(), countAfter);
    // The caption changes during a run, so it must be back to its first text whether cards were
    // made or not.
    QCOMPARE(w.get<QAbstractButton>("BitBtn1")->text(), createCaption);
    // The boxes keep their text.
    QCOMPARE(w.edit("Edit2")->text(), games);
}

void TestCardWindow::internetPrice50()
{
    Window w;
    w.click("Button2");
    w.click("RadioButton3");
    w.click("RadioButton6");
    // 50 is accepted here, although a games price may not go above 10.
    w.edit("Edit3")->setText(u"50"_s);
    w.edit("Edit1")->setText(u"1"_s);
    QVERIFY(w.createAndWait());
    const QList<CardRow> rows = w.cards();
    QCOMPARE(rows.size(), 1);
    // The price is per minute: 50 times the 60 minutes of RadioButton3 gives 3000.
    QCOMPARE(rows[0]["Cost"].toDouble(), 3000.0);
    QCOMPARE(rows[0]["Time1"].toInt(), 60);
    QCOMPARE(rows[0]["Kind"].toString(), u"أنترنيت"_s);
    QVERIFY(rows[0]["Num"].toString().endsWith(u"1I"_s));
}

void TestCardWindow::runMakesDistinctCardsAndShowsEach()
{
    Window w;
    w.click("Button2");
    w.click("RadioButton4");
    w.click("RadioButton6");
    w.edit("Edit1")->setText(u"200"_s);
    // The create button's caption each time the progress moves.
    QStringList captions;
    auto* button = w.get<QAbstractButton>("BitBtn1");
    // The button is the context object of the connection, so the slot goes away with it. The
    // captions are collected in the order of the progress steps.
    connect(w.get<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, button,
            [&](int value) {
                // Skips a change back to 0, which belongs to no card.
                if (value > 0)
                    captions << button->text();
            });
    QVERIFY(w.createAndWait());
    const QList<CardRow> rows = w.cards();
    QCOMPARE(rows.size(), 200);
    QStringList nums;
    for (const CardRow& r : rows) {
        const QString num = r["Num"].toString();
        const auto m = cardNumberPattern().match(num);
        QVERIFY2(m.hasMatch(), qPrintable(num));
        // The number captured from the card number must be the row's own Auto value, which ties
        // each number to its record.
        QCOMPARE(m.captured(1).toLongLong(), r["Auto"].toLongLong());
        QVERIFY(num.endsWith(u"3I"_s));
        // Two hours at the internet price left at 0.5: 120 times 0.5 is 60.
        QCOMPARE(r["Cost"].toDouble(), 60.0);
        nums << num;
    }
    // A set drops duplicates, so a size of 200 proves that no two numbers are equal.
    QCOMPARE(QSet<QString>(nums.begin(), nums.end()).size(), 200);
    // Equal lists mean that each card's number stood on the button at its own progress step, in
    // the order stored, with none skipped or shown twice.
    QCOMPARE(captions, nums);
    QCOMPARE(button->text(), createCaption);
    QCOMPARE(w.get<QProgressBar>("ProgressBar1")->value(), 200);
    QVERIFY(w.edit("Edit1")->isEnabled());
    QVERIFY(w.messages.said().isEmpty() && w.messages.errors().isEmpty());
}

void TestCardWindow::runLeavesWindowResponsiveAndRefusesSecondRun()
{
    Window w;
    w.click("Button2");
    w.edit("Edit1")->setText(u"40"_s);
    QSignalSpy finished(&w.form, &TForm2::runFinished);
    w.click("BitBtn1");
    // The click has returned with the run still going: the event loop is free.
    QVERIFY(w.form.isRunning());
    // Fewer than 40 rows on disk confirm that the click did not do the whole job before returning.
    QVERIFY(w.cards().size() < 40);
    QVERIFY(!w.edit("Edit1")->isEnabled());
    QVERIFY(!w.get("Button1")->isEnabled());
    // setText works on a disabled box, so the 5 really is there. A second run that got through
    // would then show up as extra cards.
    w.edit("Edit1")->setText(u"5"_s); // what a second run would make
    w.click("BitBtn1");
    w.click("Button1"); // no switch of table mid-run either
    QVERIFY(finished.wait(300000));
    // One signal and 40 rows, not 45, show that the second press started nothing.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!w.form.isRunning());
    QCOMPARE(w.cards().size(), 40);
    // Had Button1 switched the table during the run, later cards would have landed in TempCards.
    QVERIFY(w.cards(CardDatabase::Which::TempCards).isEmpty());
}

void TestCardWindow::lockedTableStopsRunKeepingEarlierCards()
{
    Window w;
    w.click("Button2");
    w.edit("Edit1")->setText(u"50"_s);
    // A second connection to the same file plays the part of another program that holds the table.
    CardDatabase other;
    QCOMPARE(other.open(w.tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
             QString());
    QSqlQuery lock(other.db());
    // Takes the lock from inside the progress signal, so it falls between two cards: ten are
    // stored and the eleventh cannot be written.
    connect(w.get<QProgressBar>("ProgressBar1"), &QProgressBar::valueChanged, &w.form,
            [&](int value) {
                if (value == 10)
                    lock.exec(u"BEGIN EXCLUSIVE"_s);
            });
    // The test keeps its own spy instead of calling createAndWait because it needs the error text
    // that the signal carries.
    QSignalSpy finished(&w.form, &TForm2::runFinished);
    w.click("BitBtn1");
    QVERIFY(finished.wait(300000));
    // The lock has to go before the file is read back below. ROLLBACK succeeds only with a
    // transaction open, so this also proves that BEGIN EXCLUSIVE had worked.
    QVERIFY(lock.exec(u"ROLLBACK"_s));
    QCOMPARE(finished.at(0).at(0).toString(), u"database is locked"_s);
    QCOMPARE(w.messages.errors(), QStringList{u"database is locked"_s});
    const QList<CardRow> rows = w.cards();
    // Cards made before the failure stay, and the failed one leaves no row. The loop below checks
    // that the ten are complete, with a valid number and the state "not used".
    QCOMPARE(rows.size(), 10);
    for (const CardRow& r : rows) {
        QVERIFY(cardNumberPattern().match(r["Num"].toString()).hasMatch());
        QCOMPARE(r["Used"].toString(), u"غير مستخدم"_s);
    }
    QCOMPARE(w.get<QAbstractButton>("BitBtn1")->text(), createCaption);
}

void TestCardWindow::countBoxFilter_data()
{
    // Keys as named below, each pressed and released where the focus is at
    // that moment, as a keyboard does; clipboard: what a paste brings.
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<bool>("focusInBox");
    // The box starts with 10 and the cursor at its end, so typed digits are added: 10 becomes
    // 1012.
    QTest::addRow("digits are kept") << "1 2"
                                     << ""
                                     << "1012" << 0 << true;
    // A wrong character does not merely get dropped: it empties the box, including the digits that
    // were there before, with a single beep.
    QTest::addRow("a letter beeps and empties") << "1 2 a"
                                                << ""
                                                << "" << 1 << true;
    QTest::addRow("a minus sign beeps and empties") << "5 -"
                                                    << ""
                                                    << "" << 1 << true;
    QTest::addRow("a blank beeps and empties") << "5 Space"
                                               << ""
                                               << "" << 1 << true;
    // The filter is not stuck after a refusal: the letter empties the box and the 7 then starts
    // afresh.
    QTest::addRow("a digit after a letter is kept") << "a 7"
                                                    << ""
                                                    << "7" << 1 << true;
    QTest::addRow("Backspace deletes one") << "5 Backspace"
                                           << ""
                                           << "10" << 0 << true;
    QTest::addRow("Delete deletes one") << "Home Delete"
                                        << ""
                                        << "0" << 0 << true;
    QTest::addRow("arrows, Home and End only move") << "Home Right End Left"
                                                    << ""
                                                    << "10" << 0 << true;
    // Left puts the cursor between 1 and 0, so the 5 gives 150.
    QTest::addRow("typing goes where the arrows put it") << "Left 5"
                                                         << ""
                                                         << "150" << 0 << true;
    QTest::addRow("Shift alone changes nothing") << "Shift"
                                                 << ""
                                                 << "10" << 0 << true;
    QTest::addRow("Enter changes nothing") << "Enter"
                                           << ""
                                           << "10" << 0 << true;
    QTest::addRow("Tab leaves the box as it is") << "Tab"
                                                 << ""
                                                 << "10" << 0 << false;
    QTest::addRow("Tab out and back in keeps it") << "Tab BackTab"
                                                  << ""
                                                  << "10" << 0 << true;
    QTest::addRow("select all and type") << "Ctrl+A 7"
                                         << ""
                                         << "7" << 0 << true;
    // The cut puts 10 on the clipboard and empties the box; two pastes then give 10 and 10 again,
    // 1010. None of these shortcuts may be taken for a letter.
    QTest::addRow("cut and paste back") << "Ctrl+A Ctrl+X Ctrl+V Ctrl+V"
                                        << ""
                                        << "1010" << 0 << true;
    // End drops the selection first, so the 3 is added after 10 instead of replacing it.
    QTest::addRow("copy changes nothing") << "Ctrl+A Ctrl+C End 3"
                                          << ""
                                          << "103" << 0 << true;
    QTest::addRow("pasted digits are kept") << "Ctrl+V"
                                            << "25"
                                            << "1025" << 0 << true;
    // A paste is judged as a whole: one wrong character in it empties the box, the old 10
    // included, and beeps once, not once per character.
    QTest::addRow("pasted text with a letter beeps and empties") << "Ctrl+V"
                                                                 << "2x"
                                                                 << "" << 1 << true;
    QTest::addRow("pasted blanks beep and empty") << "Ctrl+V"
                                                  << " 5"
                                                  << "" << 1 << true;
}

void TestCardWindow::countBoxFilter()
{
    QFETCH(QString, keys);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);
    QFETCH(int, beeps);
    QFETCH(bool, focusInBox);
    Window w;
    // Set for each row, even to an empty text, so that nothing cut or copied in an earlier row can
    // be pasted in this one.
    QApplication::clipboard()->setText(clipboard);
    w.form.activateWindow();
    // Without an active window there is no focus widget, and the key events below would have no
    // target.
    QVERIFY(QTest::qWaitForWindowActive(&w.form));
    QLineEdit* edit = w.edit("Edit1");
    edit->setFocus();
    QCOMPARE(QApplication::focusWidget(), edit);
    // Keys that cannot be written as one character. The list of keys is split at blanks, so the
    // blank itself needs the name Space.
    const std::map<QString, std::pair<Qt::Key, Qt::KeyboardModifiers>> named = {
        {u"Space"_s, {Qt::Key_Space, Qt::NoModifier}},
        {u"Backspace"_s, {Qt::Key_Backspace, Qt::NoModifier}},
        {u"Delete"_s, {Qt::Key_Delete, Qt::NoModifier}},
        {u"Left"_s, {Qt::Key_Left, Qt::NoModifier}},
        {u"Right"_s, {Qt::Key_Right, Qt::NoModifier}},
        {u"Home"_s, {Qt::Key_Home, Qt::NoModifier}},
        {u"End"_s, {Qt::Key_End, Qt::NoModifier}},
        {u"Shift"_s, {Qt::Key_Shift, Qt::ShiftModifier}},
        {u"Enter"_s, {Qt::Key_Return, Qt::NoModifier}},
        {u"Tab"_s, {Qt::Key_Tab, Qt::NoModifier}},
        {u"BackTab"_s, {Qt::Key_Backtab, Qt::ShiftModifier}},
        {u"Ctrl+A"_s, {Qt::Key_A, Qt::ControlModifier}},
        {u"Ctrl+C"_s, {Qt::Key_C, Qt::ControlModifier}},
        {u"Ctrl+V"_s, {Qt::Key_V, Qt::ControlModifier}},
        {u"Ctrl+X"_s, {Qt::Key_X, Qt::ControlModifier}}};
    for (const QString& key : keys.split(QLatin1Char(' '))) {
        // The release goes where the focus is after the press: a Tab's
        // release lands in the next control.
        if (const auto it = named.find(key); it != named.end()) {
            QTest::keyPress(QApplication::focusWidget(), it->second.first, it->second.second);
            QTest::keyRelease(QApplication::focusWidget(), it->second.first, it->second.second);
        } else {
            // Takes just the first character, so a key name missing from the map would be typed as
            // its first letter. New names must be added to the map.
            QTest::keyPress(QApplication::focusWidget(), key.at(0).toLatin1());
            QTest::keyRelease(QApplication::focusWidget(), key.at(0).toLatin1());
        }
    }
    QCOMPARE(edit->text(), text);
    QCOMPARE(w.beeps, beeps);
    QCOMPARE(QApplication::focusWidget() == edit, focusInBox);
}

void TestCardWindow::search()
{
    Window w;
    // No table: the search does nothing and says nothing.
    w.edit("Edit4")->setText(u"1AB0C4G"_s);
    QVERIFY(w.messages.said().isEmpty() && w.messages.errors().isEmpty());

    w.click("Button2");
    w.edit("Edit1")->setText(u"5"_s);
    QVERIFY(w.createAndWait());
    const QList<CardRow> rows = w.cards();
    auto* grid = w.get<QTableView>("DBGrid1");
    QLineEdit* box = w.edit("Edit4");
    // Changing the text is enough to start the search; there is no button to press. The rows read
    // from the file are in the same order as those in the grid, so index 1 is row 1 in both.
    box->setText(rows[1]["Num"].toString());
    QCOMPARE(grid->currentIndex().row(), 1);
    // Typed one character at a time, the whole number finds its row.
    box->clear();
    // Each keystroke starts a search of its own, so the unfinished numbers along the way must do
    // no harm.
    QTest::keyClicks(box, rows[3]["Num"].toString());
    QCOMPARE(grid->currentIndex().row(), 3);
    // A miss, and a part of a number, leave the grid where it was.
    box->setText(u"nothing"_s);
    QCOMPARE(grid->currentIndex().row(), 3);
    // The grid stands on row 3 while this text is the start of the number in row 1, so a search
    // that accepted partial matches would move and be caught.
    box->setText(rows[1]["Num"].toString().chopped(1));
    QCOMPARE(grid->currentIndex().row(), 3);
    QVERIFY(w.messages.said().isEmpty() && w.messages.errors().isEmpty());
}

void TestCardWindow::buttonsChooseTheTable()
{
    Window w;
    auto* grid = w.get<QTableView>("DBGrid1");
    w.click("Button1");
    w.edit("Edit1")->setText(u"2"_s);
    QVERIFY(w.createAndWait());
    QCOMPARE(grid->model()->rowCount(), 2);
    w.click("Button2");
    // The other table is still empty, so 0 rows prove that the grid has really switched and does
    // not still show the two cards.
    QCOMPARE(grid->model()->rowCount(), 0);
    w.edit("Edit1")->setText(u"3"_s);
    QVERIFY(w.createAndWait());
    // Each run must store its cards in the table chosen at the time: two in one and three in the
    // other, with no mixing.
    QCOMPARE(w.cards(CardDatabase::Which::TempCards).size(), 2);
    QCOMPARE(w.cards().size(), 3);
    // Pressing a button again opens the same table again.
    w.click("Button2");
    QCOMPARE(grid->model()->rowCount(), 3);
    w.click("Button1");
    QCOMPARE(grid->model()->rowCount(), 2);
}

void TestCardWindow::cardListAlwaysReadsCardTable()
{
    Window w;
    w.click("Button2");
    w.edit("Edit1")->setText(u"3"_s);
    QVERIFY(w.createAndWait());
    // Leaves TempCards open with four cards when the list is printed. The list must still show the
    // three from the Card table, so the different counts tell the two apart.
    w.click("Button1");
    w.edit("Edit1")->setText(u"4"_s);
    QVERIFY(w.createAndWait());

    w.click("BitBtn3");
    auto* form = w.form.findChild<TForm3*>();
    QVERIFY(form);
    QVERIFY(form->report());
    QVERIFY(form->previewDialog() && form->previewDialog()->isVisible());
    QList<CardListRow> expected;
    // The fields must be in the order of the report's columns: running number, kind, minutes, card
    // number.
    for (const CardRow& r : w.cards())
        expected.append({r["Auto"].toString(), r["Kind"].toString(), r["Time1"].toString(),
                         r["Num"].toString()});
    QCOMPARE(form->report()->rows(), expected);
    // The date comes from the test's own clock, so the check does not depend on the day it is run.
    QCOMPARE(form->report()->printedDate(),
             QLocale().toString(w.clock.now().date(), QLocale::ShortFormat));
    // Each press has its own report form; closing a preview frees only its own.
    w.click("BitBtn3");
    QCOMPARE(w.form.findChildren<TForm3*>().size(), 2);
    form->previewDialog()->close();
    // The form is freed some time after its preview closes, hence the repeated check. From here on
    // the pointer form must not be used.
    QTRY_COMPARE(w.form.findChildren<TForm3*>().size(), 1);
    QVERIFY(w.messages.errors().isEmpty());
}

void TestCardWindow::cardListPdf_data()
{
    QTest::addColumn<QString>("name"); // in the test's folder
    QTest::addColumn<int>("cards");
    QTest::addColumn<bool>("saved");
    QTest::addRow("saved") << "list.pdf" << 3 << true;
    QTest::addRow("a folder that is not there") << "missing/list.pdf" << 3 << false;
    QTest::addRow("a folder in the file's place") << "taken.pdf" << 3 << false;
    QTest::addRow("no cards to list") << "empty.pdf" << 0 << false;
}

void TestCardWindow::cardListPdf()
{
    QFETCH(QString, name);
    QFETCH(int, cards);
    // Hides the message text of the same name for the rest of this method.
    QFETCH(bool, saved);
    Window w;
    // A count of 0 would be refused, so the row without cards skips creation and prints from an
    // empty table.
    if (cards > 0) {
        w.click("Button2");
        w.edit("Edit1")->setText(QString::number(cards));
        QVERIFY(w.createAndWait());
    }
    // Made for each row, but it only matters for the one that tries to save under this very name:
    // a folder cannot be overwritten by a file.
    QVERIFY(QDir(w.tree.dir.path()).mkpath(u"taken.pdf"_s));
    const QString file = w.tree.dir.filePath(name);
    w.click("BitBtn3");
    auto* form = w.form.findChild<TForm3*>();
    QVERIFY(form && form->previewDialog());
    // Answers the question for a file name in code; a real file dialog would wait for a user and
    // hold up the test.
    form->setPdfNameAsker([&](QWidget*) { return file; });
    auto* pdf = form->previewDialog()->findChild<QAction*>(u"SavePdfAction"_s);
    QVERIFY(pdf);
    pdf->trigger();
    // Saving stays silent when it works, and a failure goes to the error messages, so there is no
    // plain message in either case.
    QVERIFY(w.messages.said().isEmpty());
    if (saved) {
        QCOMPARE(w.messages.errors(), QStringList());
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF file starts with these five bytes, which shows that a document was written and not
        // just an empty file.
        QCOMPARE(f.read(5), QByteArray("%PDF-"));
    } else {
        // The reason, in the default error box.
        QCOMPARE(w.messages.errors().size(), 1);
        const QString error = w.messages.errors().first();
        QVERIFY2(
            error.startsWith(u"Cannot create file \"%1\". "_s.arg(QDir::toNativeSeparators(file))),
            qPrintable(error));
        // There must be more than the fixed beginning, that is, some reason after it. Changing the
        // separators does not alter the length, so the unconverted path will do here.
        QVERIFY(error.size() > u"Cannot create file \"%1\". "_s.arg(file).size());
        // isFile is false for a folder, so this holds for taken.pdf too, where the folder itself
        // remains.
        QVERIFY(!QFileInfo(file).isFile());
    }
}

void TestCardWindow::prices_data()
{
    QTest::addColumn<QString>("games");
    QTest::addColumn<QString>("internet");
    QTest::addColumn<QStringList>("said");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QByteArray>("file");
    const QStringList none;
    // The content that prices() writes beforehand. Finding it unchanged shows that a refused price
    // leaves the file alone.
    const QByteArray old = "old\r\nfile\r\n";
    // The two prices are joined by CR LF with nothing after the second: 3 + 2 + 3 bytes make 8.
    QTest::addRow("defaults: 8 bytes")
        << "0.5"
        << "0.5" << QStringList{saved} << none << QByteArray("0.5\r\n0.5");
    // The internet price is saved without being checked, so even "abc" reaches the file, while the
    // games price must be a number from 0 to 10.
    QTest::addRow("10 accepted, internet as typed")
        << "10"
        << "abc" << QStringList{saved} << none << QByteArray("10\r\nabc");
    QTest::addRow("0 and an empty internet price")
        << "0"
        << "" << QStringList{saved} << none << QByteArray("0\r\n");
    QTest::addRow("10.5 refused") << "10.5"
                                  << "1" << QStringList{dataError} << none << old;
    QTest::addRow("-0.5 refused") << "-0.5"
                                  << "1" << QStringList{dataError} << none << old;
    QTest::addRow("not a number") << "x"
                                  << "1" << none
                                  << QStringList{u"'x' is not a valid floating point value"_s}
                                  << old;
    QTest::addRow("empty") << ""
                           << "1" << none
                           << QStringList{u"'' is not a valid floating point value"_s} << old;
}

void TestCardWindow::prices()
{
    QFETCH(QString, games);
    QFETCH(QString, internet);
    QFETCH(QStringList, said);
    QFETCH(QStringList, errors);
    QFETCH(QByteArray, file);
    Window w;
    // toLocal turns the Windows path into the matching place in this test's own folder tree.
    QFile f(w.tree.drive.toLocal(win::cardTariffFile));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The old text has 11 bytes and the default prices take 8, so leftovers would show if the file
    // were overwritten without being shortened.
    f.write("old\r\nfile\r\n");
    f.close();
    w.edit("Edit2")->setText(games);
    w.edit("Edit3")->setText(internet);
    w.click("BitBtn2");
    QCOMPARE(w.messages.said(), said);
    QCOMPARE(w.messages.errors(), errors);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), file);
}

void TestCardWindow::pricesSavedTwiceKeepSecondPair()
{
    Window w;
    w.edit("Edit2")->setText(u"1"_s);
    w.edit("Edit3")->setText(u"2"_s);
    w.click("BitBtn2");
    w.edit("Edit2")->setText(u"3.25"_s);
    w.edit("Edit3")->setText(u"4"_s);
    w.click("BitBtn2");
    QFile f(w.tree.drive.toLocal(win::cardTariffFile));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The second save replaces the first pair; nothing is added to the end.
    QCOMPARE(f.readAll(), QByteArray("3.25\r\n4"));
    QCOMPARE(w.messages.said(), QStringList({saved, saved}));
}

void TestCardWindow::pricesFileThatCannotBeWritten()
{
    Window w;
    // Removes the folder that should hold the price file, so creating the file must fail.
    QVERIFY(
        QDir(w.tree.drive.toLocal(win::serverFolder + u"\\commandServer"_s)).removeRecursively());
    w.click("BitBtn2");
    QVERIFY(w.messages.said().isEmpty());
    QCOMPARE(w.messages.errors().size(), 1);
    // The message names the Windows path the user knows, not the local place in the test's tree.
    QVERIFY(w.messages.errors().first().startsWith(
        u"Cannot create file \"C:\\Program Files\\Vorlandix\\QuendrixServer\\commandServer\\costCard.inf\""_s));
}

void TestCardWindow::closeHides()
{
    Window w;
    w.click("Button2");
    w.edit("Edit1")->setText(u"7"_s);
    w.click("BitBtn4");
    // Closing only hides the window: the form lives on with its table open and its boxes as they
    // were, ready to be shown again.
    QVERIFY(!w.form.isVisible());
    QVERIFY(w.form.table().isOpen());
    QCOMPARE(w.edit("Edit1")->text(), u"7"_s);
}

// Supplies main with the application object. The class is declared in a source file, so the
// generated moc code has to be included after it.
QTEST_MAIN(TestCardWindow)
#include "TestCardWindow.moc"
