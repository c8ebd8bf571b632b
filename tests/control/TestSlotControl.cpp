/*
 * Exercises the open, time stop, order and tick handlers of SlotControl against command files in a
 * temporary folder. A click or tick changes the fake board and timers at once, while the write
 * goes through StationPool to the station's file; the answer later sets the light, books the block
 * or raises a message. Tests therefore check the board straight after the call, and files,
 * bookings and messages only after settle() or a QTRY wait. No real timer drives the countdown:
 * tick() stands for each second.
 */
#include "Messages.h"
#include "ServerTexts.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "StationPool.h"
#include "support/Answered.h"
#include "support/BlockingShare.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

namespace {
const QString PC1 = QStringLiteral("PC1");
const QString PC2 = QStringLiteral("PC2");
const QString PC3 = QStringLiteral("PC3");
const QString PC4 = QStringLiteral("PC4"); // listed, but no client folder
const QStringList eightZeros(8, QStringLiteral("0"));

// Works on its own copy of the list, so eightZeros stays intact and calls can be nested to change
// several lines. The index must lie inside the list.
QStringList withLine(QStringList lines, int i, const QString& text)
{
    lines[i] = text;
    return lines;
}
} // namespace

// The slot handlers on real station folders, real station queues and a board
// and timers driven by hand.
class TestSlotControl : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opening_data();
    void opening();
    void badInputChangesNothing_data();
    void badInputChangesNothing();
    void oneMinuteBlockThroughTick61();
    void fifteenMinuteBlockEndsOnTick901();
    void reopeningARunningSlot();
    void twoSlotsCountIndependently();
    void stationLostMidBlock_data();
    void stationLostMidBlock();
    void openingAnUnreachableStation();
    void bookingFailureAfterOpening();
    void timeStopFiveMinutesIn();
    void orders_data();
    void orders();
    void commandsOnAnUnreachableStation_data();
    void commandsOnAnUnreachableStation();
    void sameButtonManyTimes();
    void silentStationHoldsUpNoOtherSlot();
    void silentStationTimesOutAndTurnsRed();
    void eventsFollowTheBlock();

private:
    void build(int timeoutMs);
    QString commandPath(const QString& station) const;
    QStringList fileLines(const QString& station) const;
    void tick(int slot, int times = 1);
    // Runs the event loop until every write sent to a station has been answered.
    bool settle();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<BlockingShare> m_blocking;
    // Wraps m_blocking, which in turn wraps the LocalShare on m_dir. The pool is given this
    // outermost layer, so what it saves can be read back per station with saved().
    std::shared_ptr<RecordingShare> m_share;
    std::unique_ptr<StationPool> m_pool;
    FakeSlots m_view;
    ManualTicks m_ticks;
    FakeBooking m_booking;
    RecordedMessages m_messages;
    // Declared after everything it is given, so it is also destroyed first if cleanup() has not
    // already done so.
    std::unique_ptr<SlotControl> m_control;
};

// Takes the control down before the pool it was given, then makes both anew in the opposite order.
// The board, ticks, bookings and messages are kept, so a test can call this again just to get
// another time-out.
void TestSlotControl::build(int timeoutMs)
{
    m_control.reset();
    m_pool.reset();
    m_pool = std::make_unique<StationPool>(m_share, timeoutMs);
    m_control = std::make_unique<SlotControl>(m_view, m_ticks, *m_pool, m_booking, m_messages);
}

// Qt Test runs this before every test function and every data row, so each starts with fresh files
// and doubles. PC4 gets a slot on the board but no folder, which makes it the unreachable station.
void TestSlotControl::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString& name : {PC1, PC2, PC3})
        QCOMPARE(setup::createStationFolder(m_dir->path(), name).error(), QString());
    m_blocking = std::make_shared<BlockingShare>(std::make_shared<LocalShare>(m_dir->path()));
    m_share = std::make_shared<RecordingShare>(m_blocking);
    m_view = FakeSlots();
    m_ticks = ManualTicks();
    m_booking = FakeBooking();
    m_messages.clear();
    const QStringList names{PC1, PC2, PC3, PC4};
    for (int i = 0; i < names.size(); ++i)
        m_view.board.at(i).name = names.at(i);
    // Comes last because the control is handed the board and doubles that were reset above.
    build(30000);
}

// Runs after a failed test too, where a station may still be blocked. Letting blocked calls go
// comes first, so that none is still held in the share when the pool is destroyed.
void TestSlotControl::cleanup()
{
    m_blocking->release();
    m_control.reset();
    m_pool.reset();
}

QString TestSlotControl::commandPath(const QString& station) const
{
    return setup::stationLocalPath(m_dir->path(), station, win::commandFile);
}

// A file that cannot be opened gives the single line "<missing>", which shows up plainly in a
// failed comparison. Callers that index a line directly, such as [5], need the file to exist;
// mid() merely returns an empty list.
QStringList TestSlotControl::fileLines(const QString& station) const
{
    QFile f(commandPath(station));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return LineBuffer(f.readAll()).lines();
}

bool TestSlotControl::settle()
{
    // The deadline is looked at only when the loop wakes, so a quiet wait can run past 20 seconds.
    // The result comes from a last look at the answers, not from the deadline.
    QDeadlineTimer deadline(20000);
    // Each write waiting has a time-out timer, so the loop always wakes up.
    while (!answered(*m_pool, m_view) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return answered(*m_pool, m_view);
}

// Calls the handler directly, whether or not the slot's timer is active, which is what lets tests
// send stray ticks. It does not wait for the station, so many ticks in a row may leave fewer
// writes than ticks.
void TestSlotControl::tick(int slot, int times)
{
    for (int k = 0; k < times; ++k)
        m_control->TimerTimer(slot);
}

void TestSlotControl::opening_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("games");
    QTest::addColumn<QString>("labelM");
    QTest::addColumn<int>("bookedMinutes");
    QTest::addColumn<double>("cost");

    // The minutes label starts one below the minutes typed because the seconds label starts at 60:
    // 15 minutes show as 14 and 60. Games cost 0.5 a minute, so 15 * 0.5 = 7.5; internet costs
    // 0.25, so 45 * 0.25 = 11.25 in the next row.
    QTest::newRow("default: 15, games") << "15" << true << "14" << 15 << 7.5;
    QTest::newRow("typed 45, internet") << "45" << false << "44" << 45 << 11.25;
    QTest::newRow("1 minute") << "1" << true << "0" << 1 << 0.5;
    // The largest qint16 value must pass unchanged: the label shows 32766 and the cost is 32767 *
    // 0.25 = 8191.75.
    QTest::newRow("32767, the most") << "32767" << false << "32766" << 32767 << 8191.75;
}

void TestSlotControl::opening()
{
    QFETCH(QString, typed);
    QFETCH(bool, games);
    QFETCH(QString, labelM);
    QFETCH(int, bookedMinutes);
    QFETCH(double, cost);
    m_view.board[2].minutesBox = typed;
    m_view.board[2].games = games;

    m_control->BitBtnOpenClick(2);
    // The board shows the block and the timer runs at once, before the station answers.
    QCOMPARE(m_view.board[2].labelM, labelM);
    QCOMPARE(m_view.board[2].labelS, QStringLiteral("60"));
    QVERIFY(m_ticks.active[2]);
    QVERIFY(settle());

    // Opening sets only the open flag. The seconds and minutes lines still hold "0" until the
    // first tick writes them.
    QCOMPARE(fileLines(PC3), withLine(eightZeros, 5, QStringLiteral("1")));
    QCOMPARE(m_booking.rows.size(), 1);
    QCOMPARE(m_booking.rows[0].station, PC3);
    QCOMPARE(m_booking.rows[0].minutes, bookedMinutes);
    QCOMPARE(m_booking.rows[0].games, games);
    QCOMPARE(m_booking.rows[0].cost, cost);
    QVERIFY(m_messages.said().isEmpty() && m_messages.errors().isEmpty());
    // No other station's file was touched, and opening writes nothing else.
    QCOMPARE(fileLines(PC1), eightZeros);
    QCOMPARE(fileLines(PC2), eightZeros);
    QCOMPARE(m_share->saved(PC3).size(), 1);
}

void TestSlotControl::badInputChangesNothing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("gamesTariff");

    QTest::newRow("letters") << "abc"
                             << "0.5";
    QTest::newRow("empty") << ""
                           << "0.5";
    QTest::newRow("fraction") << "1.5"
                              << "0.5";
    QTest::newRow("zero") << "0"
                          << "0.5";
    QTest::newRow("negative") << "-5"
                              << "0.5";
    // One above the largest accepted value; it has to be refused, not wrapped to a negative
    // number. The next row does not even fit a 32-bit int.
    QTest::newRow("above 32767") << "32768"
                                 << "0.5";
    QTest::newRow("far above") << "99999999999"
                               << "0.5";
    // Here the minutes are sound and only the games tariff cannot be read. The opening must still
    // be refused as a whole, before the board or the station is touched.
    QTest::newRow("tariff not a number") << "15"
                                         << "abc";
    QTest::newRow("tariff empty") << "15"
                                  << "";
}

void TestSlotControl::badInputChangesNothing()
{
    QFETCH(QString, typed);
    QFETCH(QString, gamesTariff);
    m_view.board[0].minutesBox = typed;
    m_booking.games = gamesTariff;

    m_control->BitBtnOpenClick(0);

    QCOMPARE(m_messages.said(), QStringList{inputErrorText});
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("00"));
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("00"));
    QVERIFY(!m_ticks.active[0]);
    QCOMPARE(m_control->countdown(0).state(), Countdown::State::Idle);
    // Nothing was sent to the station, so nothing can reach its file later.
    QVERIFY(answered(*m_pool, m_view));
    QCOMPARE(fileLines(PC1), eightZeros);
    QVERIFY(m_booking.rows.isEmpty());

    // The other kind's tariff is still good: internet opens with sound minutes.
    m_view.board[0].games = false;
    m_view.board[0].minutesBox = QStringLiteral("10");
    m_control->BitBtnOpenClick(0);
    QVERIFY(settle());
    QCOMPARE(m_booking.rows.size(), 1);
}

// A one minute block starts at 0 and 60. Tick k leaves 60 - k seconds, so tick 60 shows 0 and 0
// with the timer still running, and it takes tick 61 to end the block.
void TestSlotControl::oneMinuteBlockThroughTick61()
{
    m_view.board[0].minutesBox = QStringLiteral("1");
    m_control->BitBtnOpenClick(0);
    QVERIFY(settle());
    for (int k = 1; k <= 60; ++k) {
        tick(0);
        // Settling after each tick gets every single one written, so the file can be compared
        // second by second.
        QVERIFY(settle());
        const QString s = QString::number(60 - k);
        QCOMPARE(m_view.board[0].labelS, s);
        QCOMPARE(m_view.board[0].labelM, QStringLiteral("0"));
        QCOMPARE(fileLines(PC1).mid(5, 3),
                 (QStringList{QStringLiteral("1"), s, QStringLiteral("0")}));
        QCOMPARE(m_view.board[0].light, 1);
    }
    QVERIFY(m_ticks.active[0]);
    // Marks where the saves of the opening and the 60 ticks stop, so that mid() below yields just
    // those made by the end of the block.
    const int savesBefore = m_share->saved(PC1).size();

    tick(0); // tick 61
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("--"));
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("--"));
    QVERIFY(!m_ticks.active[0]);
    QVERIFY(settle());
    // Two saves: first the open flag, then "--" into lines 6 and 7.
    const QList<QStringList> saves = m_share->saved(PC1).mid(savesBefore);
    QCOMPARE(saves.size(), 2);
    // The first save changes the flag alone, so the two zeros beside it are still the numbers
    // written by tick 60.
    QCOMPARE(saves[0].mid(5, 3),
             (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(saves[1].mid(5, 3),
             (QStringList{QStringLiteral("0"), QStringLiteral("--"), QStringLiteral("--")}));
    QCOMPARE(fileLines(PC1).mid(0, 5), eightZeros.mid(0, 5));
    QCOMPARE(m_view.board[0].light, 1);

    // A stray tick after the end changes nothing.
    tick(0);
    QVERIFY(answered(*m_pool, m_view)); // nothing was sent
    QCOMPARE(m_share->saved(PC1).size(), savesBefore + 2);
}

// The block starts at 14 and 60, which is 14 * 60 + 60 = 900 seconds. Tick 900 reaches 0 and 0,
// and the one after it ends the block. The ticks are sent without waiting, so the file is read
// only after settling.
void TestSlotControl::fifteenMinuteBlockEndsOnTick901()
{
    m_control->BitBtnOpenClick(1);
    tick(1, 899);
    QVERIFY(m_ticks.active[1]);
    tick(1);
    QCOMPARE(m_view.board[1].labelM, QStringLiteral("0"));
    QCOMPARE(m_view.board[1].labelS, QStringLiteral("0"));
    QVERIFY(m_ticks.active[1]);
    QVERIFY(settle());
    QCOMPARE(fileLines(PC2).mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}));
    tick(1); // 901
    QVERIFY(!m_ticks.active[1]);
    QCOMPARE(m_view.board[1].labelS, QStringLiteral("--"));
    QVERIFY(settle());
    QCOMPARE(fileLines(PC2), withLine(withLine(withLine(eightZeros, 5, QStringLiteral("0")), 6,
                                               QStringLiteral("--")),
                                      7, QStringLiteral("--")));
    QCOMPARE(m_booking.rows.size(), 1);
}

// After 75 ticks the first block stands at 13 and 45: 60 ticks use up the starting 60 seconds, and
// 15 more count 13:59 down to 13:45. Opening again discards that rest and starts the new 30
// minutes at 29 and 60.
void TestSlotControl::reopeningARunningSlot()
{
    m_control->BitBtnOpenClick(0);
    tick(0, 75);
    QVERIFY(settle());
    m_view.board[0].minutesBox = QStringLiteral("30");
    m_control->BitBtnOpenClick(0);
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("29"));
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("60"));
    // The timer was not restarted: it kept running.
    QVERIFY(m_ticks.active[0]);
    QCOMPARE(m_ticks.starts[0], 1);
    QVERIFY(settle());
    // Both openings are booked with their full minutes; the unused rest of the first is not taken
    // off.
    QCOMPARE(m_booking.rows.size(), 2);
    QCOMPARE(m_booking.rows[0].minutes, 15);
    QCOMPARE(m_booking.rows[1].minutes, 30);
    tick(0);
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("29"));
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("59"));
}

void TestSlotControl::twoSlotsCountIndependently()
{
    m_view.board[0].minutesBox = QStringLiteral("10");
    m_view.board[0].games = false;
    m_view.board[1].minutesBox = QStringLiteral("20");
    m_control->BitBtnOpenClick(0);
    m_control->BitBtnOpenClick(1);
    // Slot 0 goes from 9 and 60 to 9 and 55. Slot 1 starts at 19 and 60, is at 19 and 0 after 60
    // ticks, borrows a minute on the next, and stands at 18 and 55 after 65.
    tick(0, 5);
    tick(1, 65);
    QVERIFY(settle());
    QCOMPARE(fileLines(PC1).mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("55"), QStringLiteral("9")}));
    QCOMPARE(fileLines(PC2).mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("55"), QStringLiteral("18")}));

    m_control->BitBtnTimeStopClick(0);
    QVERIFY(settle());
    QCOMPARE(m_view.board[1].labelM, QStringLiteral("18"));
    QVERIFY(m_ticks.active[1]);
    tick(1);
    QVERIFY(settle());
    QCOMPARE(fileLines(PC2).mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("54"), QStringLiteral("18")}));
    // The stop cleared slot 0's flag but left the last seconds and minutes in the file.
    QCOMPARE(fileLines(PC1).mid(5, 3),
             (QStringList{QStringLiteral("0"), QStringLiteral("55"), QStringLiteral("9")}));
    // Each slot booked its own kind and minutes (the two stations answer in either order).
    QCOMPARE(m_booking.rows.size(), 2);
    auto rows = m_booking.rows;
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.station < b.station; });
    QCOMPARE(rows[0].station, PC1);
    QCOMPARE(rows[0].games, false);
    QCOMPARE(rows[0].minutes, 10);
    QCOMPARE(rows[1].station, PC2);
    QCOMPARE(rows[1].games, true);
    QCOMPARE(rows[1].minutes, 20);
}

void TestSlotControl::stationLostMidBlock_data()
{
    QTest::addColumn<bool>("wholeFolder");
    QTest::newRow("station switched off (client folder gone)") << true;
    QTest::newRow("command file deleted") << false;
}

// A tick whose write fails stops the countdown for good, without a message. Both rows must behave
// alike, whether the whole client folder is gone or just the command file.
void TestSlotControl::stationLostMidBlock()
{
    QFETCH(bool, wholeFolder);
    m_control->BitBtnOpenClick(0);
    tick(0, 10);
    QVERIFY(settle());
    QCOMPARE(m_view.board[0].light, 1);
    const QString folder = setup::stationLocalPath(m_dir->path(), PC1, win::clientFolder);
    QFile file(commandPath(PC1));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Kept so that the row that deletes the file can put back the very same bytes when the station
    // returns.
    const QByteArray before = file.readAll();
    file.close();
    if (wholeFolder)
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
    else
        QVERIFY(file.remove());

    tick(0);
    QVERIFY(settle());
    QCOMPARE(m_view.board[0].light, -1);
    QVERIFY(!m_ticks.active[0]);
    QCOMPARE(m_control->countdown(0).state(), Countdown::State::Failed);
    // The label counts before the station answers. Ten ticks were written, giving 14 and 50; the
    // eleventh moved the label to 49 and then failed, so the board freezes one second ahead of the
    // file.
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("14"));
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("49"));
    QVERIFY(m_messages.said().isEmpty() && m_messages.errors().isEmpty());
    // No file was made in its place.
    QVERIFY(!QFile::exists(commandPath(PC1)));

    // The station comes back: nothing retries, nothing is written.
    if (wholeFolder) {
        QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();
    }
    const int saves = m_share->saved(PC1).size();
    tick(0);
    QVERIFY(answered(*m_pool, m_view)); // nothing was sent
    QCOMPARE(m_share->saved(PC1).size(), saves);
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("49"));
    QCOMPARE(fileLines(PC1).mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("14")}));
}

// A failed opening is announced and not booked, yet the block goes on counting on the board. It is
// the next tick's failed write that turns the light red and stops the timer, with the labels left
// at 14 and 59.
void TestSlotControl::openingAnUnreachableStation()
{
    m_control->BitBtnOpenClick(3); // PC4 has no client folder
    QCOMPARE(m_view.board[3].labelM, QStringLiteral("14"));
    QVERIFY(settle());
    QCOMPARE(m_messages.said(), QStringList{connectionFailureText});
    QVERIFY(m_booking.rows.isEmpty());
    QVERIFY(m_ticks.active[3]);
    tick(3);
    QVERIFY(settle());
    QCOMPARE(m_view.board[3].light, -1);
    QVERIFY(!m_ticks.active[3]);
    QCOMPARE(m_view.board[3].labelM, QStringLiteral("14"));
    QCOMPARE(m_view.board[3].labelS, QStringLiteral("59"));
    QVERIFY(!QFile::exists(commandPath(PC4)));
}

// Booking follows the station's confirmation, so by the time the ledger fails the station is
// already open. The failure must not undo that or stop the ticks.
void TestSlotControl::bookingFailureAfterOpening()
{
    const QString dbError = QStringLiteral("database is locked Unable to fetch row");
    m_booking.failWith = dbError;
    m_control->BitBtnOpenClick(0);
    QVERIFY(settle());
    // The ledger's own words in the error box, not the connection sentence.
    QCOMPARE(m_messages.errors(), QStringList{dbError});
    QVERIFY(m_messages.said().isEmpty());
    // The station is open and its block runs.
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("1"));
    QVERIFY(m_ticks.active[0]);
    tick(0);
    QVERIFY(settle());
    QCOMPARE(fileLines(PC1)[6], QStringLiteral("59"));
}

void TestSlotControl::timeStopFiveMinutesIn()
{
    m_control->BitBtnOpenClick(0);
    // From 14 and 60, 300 ticks lead to 10 and 0: the minutes fall to 13, 12, 11 and 10 at the
    // ticks after 60, 120, 180 and 240.
    tick(0, 300);
    QVERIFY(settle());
    m_control->BitBtnTimeStopClick(0);
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("--"));
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("--"));
    QVERIFY(!m_ticks.active[0]);
    // The block is stopped at zero seconds, the point where eventsFollowTheBlock sees wrap set.
    // The stop has to clear it along with the labels.
    QVERIFY(!m_control->countdown(0).wrap());
    QVERIFY(settle());
    // Lines 6 and 7 keep what the last tick wrote; the booked row stays whole.
    QCOMPARE(fileLines(PC1),
             withLine(withLine(eightZeros, 6, QStringLiteral("0")), 7, QStringLiteral("10")));
    QCOMPARE(m_booking.rows.size(), 1);
    QCOMPARE(m_booking.rows[0].minutes, 15);
    QCOMPARE(m_booking.rows[0].cost, 7.5);
    QVERIFY(m_messages.said().isEmpty());
}

// The expected files are given as raw bytes, so the CRLF after each line, the last one included,
// is checked as well as the position of the "1".
void TestSlotControl::orders_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("file");

    // Each station's file starts as eight lines of "0".
    QTest::newRow("close, slot 0")
        << 0 << "close" << QByteArray("1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("close, slot 1")
        << 1 << "close" << QByteArray("1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("shut down") << 2 << "shutdown"
                               << QByteArray("0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("log off, idle slot")
        << 1 << "logoff" << QByteArray("0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
}

// Orders are sent to slots that were never opened. An order answered by the station must leave the
// labels, the timer and even the light as they were.
void TestSlotControl::orders()
{
    QFETCH(int, slot);
    QFETCH(QString, command);
    QFETCH(QByteArray, file);
    const QString station = m_view.board.at(slot).name;

    if (command == QLatin1String("close"))
        m_control->BitBtnCloseClick(slot);
    else if (command == QLatin1String("shutdown"))
        m_control->BitBtnStopClick(slot);
    else
        m_control->BitBtnExitClick(slot);
    QVERIFY(settle());

    QFile f(commandPath(station));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), file);
    QCOMPARE(m_view.board.at(slot).labelM, QStringLiteral("00"));
    QCOMPARE(m_view.board.at(slot).light, 0);
    QVERIFY(!m_ticks.active.at(slot));
    QVERIFY(m_messages.said().isEmpty());
}

void TestSlotControl::commandsOnAnUnreachableStation_data()
{
    QTest::addColumn<QString>("command");
    QTest::newRow("time stop") << "timestop";
    QTest::newRow("close") << "close";
    QTest::newRow("shut down") << "shutdown";
    QTest::newRow("log off") << "logoff";
}

// Time stop acts on the board at the click and stays done though the station cannot be told. The
// other three only send an order, so the block keeps its 60 - 3 = 57 seconds and runs on. Either
// way the failure is told exactly once.
void TestSlotControl::commandsOnAnUnreachableStation()
{
    QFETCH(QString, command);
    // A block running on PC1, whose folder is then gone.
    m_control->BitBtnOpenClick(0);
    tick(0, 3);
    QVERIFY(settle());
    const QString folder = setup::stationLocalPath(m_dir->path(), PC1, win::clientFolder);
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));

    if (command == QLatin1String("timestop"))
        m_control->BitBtnTimeStopClick(0);
    else if (command == QLatin1String("close"))
        m_control->BitBtnCloseClick(0);
    else if (command == QLatin1String("shutdown"))
        m_control->BitBtnStopClick(0);
    else
        m_control->BitBtnExitClick(0);
    QVERIFY(settle());
    QCOMPARE(m_messages.said(), QStringList{connectionFailureText});
    if (command == QLatin1String("timestop")) {
        QCOMPARE(m_view.board[0].labelM, QStringLiteral("--"));
        QVERIFY(!m_ticks.active[0]);
    } else {
        // An order changes nothing on the board, and the block runs on.
        QCOMPARE(m_view.board[0].labelS, QStringLiteral("57"));
        QVERIFY(m_ticks.active[0]);
    }
    // Nothing was created in place of the missing folder.
    QVERIFY(!QFile::exists(folder));
}

// None of the 75 clicks waits for an answer, so openings, orders, ticks and stops pile up for one
// station and must still be carried out in a sound order.
void TestSlotControl::sameButtonManyTimes()
{
    for (int k = 0; k < 25; ++k)
        m_control->BitBtnOpenClick(0);
    for (int k = 0; k < 25; ++k) {
        m_control->BitBtnStopClick(0);
        tick(0);
    }
    for (int k = 0; k < 25; ++k)
        m_control->BitBtnTimeStopClick(0);
    QVERIFY(settle());
    // Every opening that reached the station was booked; nothing was lost or doubled.
    QCOMPARE(m_booking.rows.size(), 25);
    // The shut down order stays set, since a time stop clears only the open flag. The seconds and
    // minutes lines are left out of the comparison.
    QCOMPARE(fileLines(PC1).mid(0, 6),
             (QStringList{QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"),
                          QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(fileLines(PC2), eightZeros);
    QVERIFY(m_messages.said().isEmpty());
}

void TestSlotControl::silentStationHoldsUpNoOtherSlot()
{
    m_blocking->block(PC2);
    for (int slot : {0, 1, 2})
        m_control->BitBtnOpenClick(slot);
    // Waits until PC2's opening is really stuck inside the share; otherwise the rest might run
    // before the station has gone silent.
    QTRY_COMPARE(m_blocking->callsWaiting(), 1);
    QTRY_VERIFY(answered(*m_pool, {PC1, PC3}));
    QVERIFY(!answered(*m_pool, {PC2}));

    // The other two stations get every tick, in order, while PC2 says nothing.
    for (int k = 1; k <= 5; ++k) {
        for (int slot : {0, 1, 2})
            tick(slot);
        // One save for the opening plus one for each tick so far. Waiting in every round makes
        // sure a tick is written before the next one could take its place.
        QTRY_COMPARE(m_share->saved(PC1).size(), 1 + k);
        QTRY_COMPARE(m_share->saved(PC3).size(), 1 + k);
    }
    for (const QString& station : {PC1, PC3}) {
        // Entry 0 is the opening, so entry k is tick k: entry 1 holds 59 seconds and entry 5 holds
        // 55.
        const QList<QStringList> saves = m_share->saved(station);
        for (int k = 1; k <= 5; ++k)
            QCOMPARE(saves[k][6], QString::number(60 - k));
    }
    // A click on another slot is handled at once.
    m_control->BitBtnTimeStopClick(2);
    QCOMPARE(m_view.board[2].labelM, QStringLiteral("--"));
    QTRY_COMPARE(fileLines(PC3)[5], QStringLiteral("0"));
    QCOMPARE(m_view.board[1].labelS, QStringLiteral("55"));
    QVERIFY(m_ticks.active[1]);

    // When PC2 answers, its open flag comes first and only its newest tick follows.
    m_blocking->release();
    QVERIFY(settle());
    const QList<QStringList> pc2 = m_share->saved(PC2);
    // One opening and five ticks end in just two saves. The ticks that waited were replaced by
    // newer ones, so only the fifth, at 60 - 5 = 55 seconds, is written.
    QCOMPARE(pc2.size(), 2);
    QCOMPARE(pc2[0].mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0")}));
    QCOMPARE(pc2[1].mid(5, 3),
             (QStringList{QStringLiteral("1"), QStringLiteral("55"), QStringLiteral("14")}));
    QCOMPARE(m_booking.rows.size(), 3);
    QCOMPARE(m_view.board[1].light, 1);
}

// A station that never answers must end like one that cannot be reached, and the time it takes
// must not delay PC2.
void TestSlotControl::silentStationTimesOutAndTurnsRed()
{
    // Two seconds fit inside the five that QTRY_COMPARE waits by default, so the time-out can be
    // seen below.
    build(2000);
    m_control->BitBtnOpenClick(0);
    // PC1's opening has to be answered before the station is blocked, so that only ticks are left
    // to time out.
    QVERIFY(settle());
    m_blocking->block(PC1);
    tick(0);
    tick(0);
    m_control->BitBtnOpenClick(1);
    // PC1's waiting tick gives up within its time-out; the countdown stops, red.
    QTRY_COMPARE(m_view.board[0].light, -1);
    QVERIFY(!m_ticks.active[0]);
    QCOMPARE(m_control->countdown(0).state(), Countdown::State::Failed);
    // Both ticks had already counted on the board, 60 - 2 = 58, although neither was confirmed.
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("58"));
    QVERIFY(settle());
    QVERIFY(m_messages.said().isEmpty());
    // PC2 was opened and booked meanwhile.
    QCOMPARE(fileLines(PC2)[5], QStringLiteral("1"));
    QCOMPARE(m_booking.rows.size(), 2);
}

// Checks the order and content of countdownChanged. Signals from clicks and ticks come at once,
// those from the station's answers only while settling, so everything up to the stop is recorded
// before the first answer.
void TestSlotControl::eventsFollowTheBlock()
{
    QSignalSpy spy(m_control.get(), &SlotControl::countdownChanged);
    m_view.board[4].name = QStringLiteral("PC3"); // a second slot on the same station
    m_view.board[4].minutesBox = QStringLiteral("1");
    m_control->BitBtnOpenClick(4);
    tick(4, 61);
    m_control->BitBtnOpenClick(4);
    m_control->BitBtnTimeStopClick(4);
    QVERIFY(settle());

    // Then what the station answered: the first block's answers came after it
    // was reopened, and the second was stopped before its opening was
    // answered, so only its stop's "0" is told as confirmed (its station
    // owes that "0" until then, whatever the opening did).
    QCOMPARE(spy.size(), 1 + 60 + 1 + 1 + 1 + 1);
    // Captures the spy by reference, so it also reads events recorded later in the test.
    auto event = [&](int i) { return spy.at(i).at(0).value<CountdownEvent>(); };
    QCOMPARE(event(0).kind, CountdownEvent::Kind::Opened);
    QCOMPARE(event(0).blockMinutes, 1);
    QCOMPARE(event(0).station, PC3);
    QCOMPARE(event(0).minutes, 0);
    QCOMPARE(event(0).seconds, 60);
    // With the opening at 0, event k belongs to tick k. Event 60 is therefore the tick that
    // reached zero, and tick 61 gives the Ended event rather than another Ticked.
    QCOMPARE(event(60).kind, CountdownEvent::Kind::Ticked);
    QCOMPARE(event(60).seconds, 0);
    QVERIFY(event(60).wrap);
    QCOMPARE(event(61).kind, CountdownEvent::Kind::Ended);
    QCOMPARE(event(62).kind, CountdownEvent::Kind::Opened);
    QCOMPARE(event(63).kind, CountdownEvent::Kind::Stopped);
    QCOMPARE(event(63).slot, 4);
    QCOMPARE(event(64).kind, CountdownEvent::Kind::EndConfirmed);

    // A failure is told too, with the numbers the labels froze at.
    m_view.board[3].minutesBox = QStringLiteral("2");
    m_control->BitBtnOpenClick(3);
    tick(3);
    QVERIFY(settle());
    QCOMPARE(event(spy.size() - 1).kind, CountdownEvent::Kind::Failed);
    QCOMPARE(event(spy.size() - 1).minutes, 1);
    QCOMPARE(event(spy.size() - 1).seconds, 59);
}

QTEST_MAIN(TestSlotControl)
#include "TestSlotControl.moc"
