#include "Messages.h"
#include "ServerTexts.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "StationPool.h"
#include "support/Answered.h"
#include "support/HeldShare.h"
#include "support/LateWriteShare.h"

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
constexpr int boundMs = 500;
// Waits for answers, never for a time: a bound only against a test that hangs.
constexpr int settleMs = 30000;
using Call = HeldShare::Call;
using Kind = CountdownEvent::Kind;

// The unknown openings whose "0" is owed: those still being undone.
int openingsOwed(const SlotControl& control)
{
    const QList<PendingClose>& owed = control.dues().closes();
    return int(std::count_if(owed.begin(), owed.end(), [](const PendingClose& c) {
        return c.kind == PendingClose::Kind::Opening;
    }));
}
} // namespace

// Stations that are slow, hang or wake up late, driven through the real
// station queues and slot handlers: for each, what the slot shows, what the
// station's file holds once everything has settled, and what was booked.
class TestSlotHangs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void stationThatHangsOrCrawls_data();
    void stationThatHangsOrCrawls();
    void hungStationFailsTheSlotWhateverWaitsBehind();
    void twoSlotsOnOneStationBothHearOfAFailure();
    void openingUndoneOnlyWhenNothingBookedHoldsTheStation();
    void openingStillOnItsWayWhenUndone_data();
    void openingStillOnItsWayWhenUndone();

private:
    QString folder(const QString& station) const
    {
        return setup::stationLocalPath(m_dir->path(), station, win::clientFolder);
    }
    QStringList fileLines(const QString& station) const;
    // Runs the event loop until every answer (late ones too) has come and,
    // when settling, no opening waits to be undone; false at settleMs.
    bool quiet(bool settling);
    void tick(int slot, int times = 1)
    {
        for (int k = 0; k < times; ++k)
            m_control->TimerTimer(slot);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<HeldShare> m_share;
    std::unique_ptr<StationPool> m_pool;
    FakeSlots m_view;
    ManualTicks m_ticks;
    FakeBooking m_booking;
    RecordedMessages m_messages;
    std::unique_ptr<SlotControl> m_control;
};

void TestSlotHangs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString& name : {PC1, PC2})
        QCOMPARE(setup::createStationFolder(m_dir->path(), name).error(), QString());
    m_share = std::make_shared<HeldShare>(std::make_shared<LocalShare>(m_dir->path()));
    m_view = FakeSlots();
    m_ticks = ManualTicks();
    m_booking = FakeBooking();
    m_messages.clear();
    m_view.board[0].name = PC1;
    m_view.board[1].name = PC2;
    m_pool = std::make_unique<StationPool>(m_share, boundMs);
    m_control = std::make_unique<SlotControl>(m_view, m_ticks, *m_pool, m_booking, m_messages);
}

void TestSlotHangs::cleanup()
{
    m_share->releaseAll();
    m_control.reset();
    m_pool.reset();
}

QStringList TestSlotHangs::fileLines(const QString& station) const
{
    QFile f(folder(station) + QStringLiteral("/command/command.inf"));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return LineBuffer(f.readAll()).lines();
}

bool TestSlotHangs::quiet(bool settling)
{
    const QDeadlineTimer deadline(settleMs);
    for (;;) {
        // PC1's queue answers strictly in order: a request sent now comes back
        // only after every one before it has ended, the late ones included.
        // Its own wait bound wakes the loop if nothing else does.
        auto back = std::make_shared<std::optional<bool>>();
        m_pool->queue(PC1).submit([](Share&) { return IoResult::success(); },
                                  [back](const IoResult& r) { *back = r.ok(); });
        while (!back->has_value() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (back->value_or(false) && answered(*m_pool, m_view) &&
            (!settling || openingsOwed(*m_control) == 0))
            return true;
        if (deadline.hasExpired())
            return false;
        // Something is still on its way: its answer or the next retry wakes the loop.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TestSlotHangs::stationThatHangsOrCrawls_data()
{
    QTest::addColumn<QString>("when");    // what runs into it: open, tick, end, stop
    QTest::addColumn<QString>("station"); // slow, fails, hangs-read, hangs-write, slow-beyond
    QTest::addColumn<bool>("wakes");      // comes back after its answer was counted
    QTest::addColumn<int>("light");       // 1 green, -1 red, 0 none
    QTest::addColumn<bool>("counting");   // the countdown still runs
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QStringList>("lines5to7"); // once everything has settled
    QTest::addColumn<int>("booked");
    QTest::addColumn<QStringList>("said");

    const QString fail = connectionFailureText;
    const QString lateOpen = lateOpeningClosedText.arg(PC1);
    const auto l = [](std::initializer_list<const char*> t) {
        QStringList out;
        for (const char* s : t)
            out << QString::fromUtf8(s);
        return out;
    };
    // Opening: booked exactly when the station was opened, and a station
    // opened late is closed again.
    QTest::newRow("open, slow under its bound") << "open"
                                                << "slow" << true << 0 << true << l({"14", "60"})
                                                << l({"1", "0", "0"}) << 1 << QStringList();
    QTest::newRow("open, fails at once") << "open"
                                         << "fails" << true << 0 << true << l({"14", "60"})
                                         << l({"0", "0", "0"}) << 0 << QStringList{fail};
    QTest::newRow("open, hangs before the read, wakes late")
        << "open"
        << "hangs-read" << true << -1 << false << l({"14", "60"}) << l({"0", "0", "0"}) << 0
        << QStringList{fail};
    QTest::newRow("open, hangs before the save, wakes late and opens")
        << "open"
        << "hangs-write" << true << -1 << false << l({"14", "60"}) << l({"0", "0", "0"}) << 0
        << QStringList{fail, lateOpen};
    QTest::newRow("open, slow beyond its bound, then answers")
        << "open"
        << "slow-beyond" << true << -1 << false << l({"14", "60"}) << l({"0", "0", "0"}) << 0
        << QStringList{fail, lateOpen};
    QTest::newRow("open, hangs for good")
        << "open"
        << "hangs-write" << false << -1 << false << l({"14", "60"}) << l({"0", "0", "0"}) << 0
        << QStringList{fail};
    // Mid-block: the slot freezes red, the booked block stays booked.
    QTest::newRow("tick, slow under its bound") << "tick"
                                                << "slow" << true << 1 << true << l({"14", "56"})
                                                << l({"1", "56", "14"}) << 1 << QStringList();
    QTest::newRow("tick, hangs, wakes late")
        << "tick"
        << "hangs-write" << true << -1 << false << l({"14", "56"}) << l({"1", "56", "14"}) << 1
        << QStringList();
    QTest::newRow("tick, hangs for good") << "tick"
                                          << "hangs-read" << false << -1 << false << l({"14", "56"})
                                          << l({"1", "57", "14"}) << 1 << QStringList();
    QTest::newRow("tick, slow beyond its bound")
        << "tick"
        << "slow-beyond" << true << -1 << false << l({"14", "56"}) << l({"1", "56", "14"}) << 1
        << QStringList();
    // At the end of time: the "0" lands when the station wakes.
    QTest::newRow("end, slow under its bound") << "end"
                                               << "slow" << true << 1 << false << l({"--", "--"})
                                               << l({"0", "--", "--"}) << 1 << QStringList();
    QTest::newRow("end, hangs before the save, wakes late")
        << "end"
        << "hangs-write" << true << -1 << false << l({"--", "--"}) << l({"0", "0", "0"}) << 1
        << QStringList();
    QTest::newRow("end, hangs for good") << "end"
                                         << "hangs-read" << false << -1 << false << l({"--", "--"})
                                         << l({"1", "0", "0"}) << 1 << QStringList();
    // At a time stop: the operator is told, the "0" lands when it wakes.
    QTest::newRow("stop, hangs before the save, wakes late")
        << "stop"
        << "hangs-write" << true << 1 << false << l({"--", "--"}) << l({"0", "57", "14"}) << 1
        << QStringList{fail};
    QTest::newRow("stop, hangs for good") << "stop"
                                          << "hangs-read" << false << 1 << false << l({"--", "--"})
                                          << l({"1", "57", "14"}) << 1 << QStringList{fail};
    QTest::newRow("stop, fails at once") << "stop"
                                         << "fails" << true << 1 << false << l({"--", "--"})
                                         << l({"1", "57", "14"}) << 1 << QStringList{fail};
}

void TestSlotHangs::stationThatHangsOrCrawls()
{
    QFETCH(QString, when);
    QFETCH(QString, station);
    QFETCH(bool, wakes);
    QFETCH(int, light);
    QFETCH(bool, counting);
    QFETCH(QStringList, labels);
    QFETCH(QStringList, lines5to7);
    QFETCH(int, booked);
    QFETCH(QStringList, said);

    // A block already running, when the trouble starts during it.
    if (when != QLatin1String("open")) {
        m_view.board[0].minutesBox =
            when == QLatin1String("end") ? QStringLiteral("1") : QStringLiteral("15");
        m_control->BitBtnOpenClick(0);
        tick(0, when == QLatin1String("end") ? 60 : 3);
        QVERIFY(quiet(false));
    }

    const QString away = folder(PC1) + QStringLiteral(".away");
    if (station == QLatin1String("slow"))
        m_share->delay(PC1, boundMs / 8);
    else if (station == QLatin1String("slow-beyond"))
        m_share->delay(PC1, boundMs * 7 / 10); // a read and a save take 1.4 bounds
    else if (station == QLatin1String("hangs-read"))
        m_share->hold(PC1, Call::Read);
    else if (station == QLatin1String("hangs-write"))
        m_share->hold(PC1, Call::Write);
    else
        QVERIFY(QDir().rename(folder(PC1), away));

    QSignalSpy answers(m_control.get(), &SlotControl::stationAnswered);
    if (when == QLatin1String("open"))
        m_control->BitBtnOpenClick(0);
    else if (when == QLatin1String("stop"))
        m_control->BitBtnTimeStopClick(0);
    else
        tick(0);
    // The answer (done, failed or unknown) comes within the bounds.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, settleMs);

    if (wakes) {
        m_share->releaseAll();
        if (station == QLatin1String("fails"))
            QVERIFY(QDir().rename(away, folder(PC1)));
        QVERIFY(quiet(true));
    } else {
        // Still hung: an unconfirmed opening is being settled, tried again and again.
        QCOMPARE(openingsOwed(*m_control), when == QLatin1String("open") ? 1 : 0);
    }

    QCOMPARE(m_view.board[0].light, light);
    QCOMPARE(m_control->countdown(0).running(), counting);
    QCOMPARE((QStringList{m_view.board[0].labelM, m_view.board[0].labelS}), labels);
    QCOMPARE(fileLines(PC1).mid(5, 3), lines5to7);
    QCOMPARE(m_booking.rows.size(), booked);
    QCOMPARE(m_messages.said(), said);
    // Nothing else was touched.
    QCOMPARE(fileLines(PC2), QStringList(8, QStringLiteral("0")));
}

void TestSlotHangs::hungStationFailsTheSlotWhateverWaitsBehind()
{
    // Slot 2 lists PC1 too; its order hangs, and slot 0's ticks wait behind it.
    m_view.board[2].name = PC1;
    m_control->BitBtnOpenClick(0);
    QVERIFY(quiet(false));
    QStringList seen; // slot 0's failure and answers, in the order they came
    connect(m_control.get(), &SlotControl::countdownChanged, this, [&](const CountdownEvent& e) {
        if (e.slot == 0 && e.kind == Kind::Failed)
            seen << QStringLiteral("failed");
    });
    connect(m_control.get(), &SlotControl::stationAnswered, this, [&](int slot, bool ok) {
        if (slot == 0)
            seen << (ok ? QStringLiteral("answered") : QStringLiteral("not answered"));
    });
    m_share->hold(PC1);
    m_control->BitBtnStopClick(2);
    QTRY_COMPARE(m_share->waiting(PC1), 1);
    tick(0);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*m_pool, m_view), settleMs);
    // Slot 0 failed when the order overran, before its own tick (waiting
    // behind it) was withdrawn.
    QCOMPARE(seen, (QStringList{QStringLiteral("failed"), QStringLiteral("not answered")}));
    QCOMPARE(m_view.board[0].light, -1);
    QCOMPARE(m_view.board[0].labelS, QStringLiteral("59"));
    // When PC1 wakes, neither the withdrawn tick nor the overrun order is
    // carried out late.
    m_share->releaseAll();
    QVERIFY(quiet(true));
    QStringList expected(8, QStringLiteral("0"));
    expected[5] = QStringLiteral("1");
    QCOMPARE(fileLines(PC1), expected);
}

void TestSlotHangs::twoSlotsOnOneStationBothHearOfAFailure()
{
    m_view.board[4].name = PC1;
    m_control->BitBtnOpenClick(0);
    m_control->BitBtnOpenClick(4);
    tick(0);
    tick(4);
    QVERIFY(quiet(false));
    QCOMPARE(m_booking.rows.size(), 2);
    // An order holds PC1 a moment; both slots' ticks wait behind it, side by
    // side (neither replaces the other's), and then the station is gone.
    m_share->hold(PC1);
    m_control->BitBtnExitClick(0);
    QTRY_COMPARE(m_share->waiting(PC1), 1);
    tick(0);
    tick(4);
    QVERIFY(QDir().rename(folder(PC1), folder(PC1) + QStringLiteral(".away")));
    m_share->releaseAll();
    QTRY_VERIFY_WITH_TIMEOUT(answered(*m_pool, m_view), settleMs);
    for (int slot : {0, 4}) {
        QCOMPARE(m_view.board[slot].light, -1);
        QVERIFY(!m_control->countdown(slot).running());
        QCOMPARE(m_view.board[slot].labelS, QStringLiteral("58"));
    }
    QCOMPARE(m_booking.rows.size(), 2);
}

void TestSlotHangs::openingUndoneOnlyWhenNothingBookedHoldsTheStation()
{
    // PC1 is open because of a booked block; reopening it hangs. Whatever the
    // reopening did, the station is open because of a booked block: the
    // flag is left alone, and the slot waits frozen for the operator.
    m_control->BitBtnOpenClick(0);
    tick(0, 2);
    QVERIFY(quiet(false));
    QSignalSpy events(m_control.get(), &SlotControl::countdownChanged);
    m_share->hold(PC1, Call::Write);
    m_view.board[0].minutesBox = QStringLiteral("30");
    m_control->BitBtnOpenClick(0);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*m_pool, m_view), settleMs);
    m_share->releaseAll();
    QVERIFY(quiet(true));
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("1"));
    QCOMPARE(m_booking.rows.size(), 1);
    QCOMPARE(m_view.board[0].light, -1);
    QCOMPARE(m_view.board[0].labelM, QStringLiteral("29"));
    const auto unconfirmed = std::find_if(events.begin(), events.end(), [](const QVariantList& a) {
        return a.at(0).value<CountdownEvent>().kind == Kind::OpenUnconfirmed;
    });
    QVERIFY(unconfirmed != events.end());
    QVERIFY(!unconfirmed->at(0).value<CountdownEvent>().closing);

    // Once it is ended, a hanging opening of a new block is undone again.
    m_control->BitBtnTimeStopClick(0);
    QVERIFY(quiet(true));
    m_share->hold(PC1, Call::Write);
    QSignalSpy answers(m_control.get(), &SlotControl::stationAnswered);
    m_control->BitBtnOpenClick(0);
    // Its undoing waits behind it, so the opening's own answer is what comes.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, settleMs);
    m_share->releaseAll();
    QVERIFY(quiet(true));
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("0"));
    QCOMPARE(m_booking.rows.size(), 1);
    QCOMPARE(m_messages.said().last(), lateOpeningClosedText.arg(PC1));
}

void TestSlotHangs::openingStillOnItsWayWhenUndone_data()
{
    QTest::addColumn<int>("looks"); // calls the station serves before the write lands
    QTest::addColumn<bool>("lands");
    QTest::addColumn<QStringList>("said");

    const QStringList opened{connectionFailureText, lateOpeningClosedText.arg(PC1)};
    QTest::newRow("lands as its call is cut off") << 0 << true << opened;
    QTest::newRow("lands just after the undoing's first look") << 1 << true << opened;
    QTest::newRow("lands after three looks") << 3 << true << opened;
    QTest::newRow("lost on the way") << 1 << false << QStringList{connectionFailureText};
}

// An opening cut off at its bound after its write had left (a killed SMB
// worker's bytes already with the station) lands whenever it lands. However
// late, the station ends closed with nothing booked, and the operator hears
// of it exactly when it had opened.
void TestSlotHangs::openingStillOnItsWayWhenUndone()
{
    QFETCH(int, looks);
    QFETCH(bool, lands);
    QFETCH(QStringList, said);

    auto share = std::make_shared<LateWriteShare>(std::make_shared<LocalShare>(m_dir->path()));
    StationPool pool(share, boundMs);
    FakeSlots view;
    view.board[0].name = PC1;
    ManualTicks ticks;
    FakeBooking booking;
    RecordedMessages messages;
    SlotControl control(view, ticks, pool, booking, messages);
    QSignalSpy answers(&control, &SlotControl::stationAnswered);

    share->holdNextWrite(PC1, looks, lands);
    control.BitBtnOpenClick(0);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, settleMs);
    QTRY_VERIFY_WITH_TIMEOUT(openingsOwed(control) == 0 && answered(pool, view), settleMs);
    // The undoing ended only once nothing of the opening was on its way.
    QVERIFY(!share->onTheWay(PC1));
    // Whatever was still on its way arrives in the end.
    share->landNow();

    QCOMPARE(fileLines(PC1).mid(5, 3), (QStringList(3, QStringLiteral("0"))));
    QCOMPARE(booking.rows.size(), 0);
    QCOMPARE(messages.said(), said);
    QCOMPARE(view.board[0].light, -1);
    QVERIFY(!control.countdown(0).running());
    QCOMPARE(fileLines(PC2), QStringList(8, QStringLiteral("0")));
}

QTEST_MAIN(TestSlotHangs)
#include "TestSlotHangs.moc"
