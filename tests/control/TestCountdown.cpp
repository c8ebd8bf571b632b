/*
 * Checks the countdown of a time block and the plan that turns clock readings into one-second
 * ticks. Countdown is handed no time: each tick call stands for one second, so whole blocks run
 * through in a plain loop. TickPlan gets the time as a number and tells how many ticks are due and
 * how long to wait for the next. The last test joins the two as a timer handler would, passing the
 * due ticks from the plan to the countdown.
 */
#include "Countdown.h"
#include "TickPlan.h"

#include <QRandomGenerator>
#include <QTest>

using namespace quendrix;

namespace {
// Ticks until the block ends, returning the tick that ended it (0: not within limit).
int ticksToEnd(Countdown& c, int limit)
{
    // Counting starts from the countdown's present state, not from open. A result of -1 means tick
    // returned nothing because the countdown was not running, which keeps that case apart from
    // reaching the limit.
    for (int k = 1; k <= limit; ++k) {
        const auto t = c.tick();
        if (!t)
            return -1;
        if (t->endOfTime)
            return k;
    }
    return 0;
}
} // namespace

class TestCountdown : public QObject {
    Q_OBJECT
private slots:
    void timeline_data();
    void timeline();
    void endsOnTheTickAfterTheLastSecond_data();
    void endsOnTheTickAfterTheLastSecond();
    void everyTickOfABlockFollowsTheTable();
    void labelsOutsideABlock();
    void reopeningClearsTheWrapFlag();
    void failureFreezesAndStopClears();
    void resumeCarriesOnFromAKnownPoint();
    void planPlacesTicksFromTheStart_data();
    void planPlacesTicksFromTheStart();
    void lateAndStalledTimersDoNotDrift();
};

void TestCountdown::timeline_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("tick");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<bool>("wrap");

    QTest::newRow("1 min, tick 1") << 1 << 1 << "0"
                                   << "59" << false;
    QTest::newRow("1 min, tick 51: no leading zero") << 1 << 51 << "0"
                                                     << "9" << false;
    QTest::newRow("1 min, tick 60: 0 shown") << 1 << 60 << "0"
                                             << "0" << true;
    // Tick 0 means that no tick is made: the row checks the labels straight after open, where the
    // seconds read 60.
    QTest::newRow("15 min, opening") << 15 << 0 << "14"
                                     << "60" << false;
    QTest::newRow("15 min, tick 1") << 15 << 1 << "14"
                                    << "59" << false;
    QTest::newRow("15 min, tick 59") << 15 << 59 << "14"
                                     << "1" << false;
    QTest::newRow("15 min, tick 60") << 15 << 60 << "14"
                                     << "0" << true;
    // "60" shows only at opening. After "0" the next tick takes a minute off and goes to 59, so
    // each minute lasts 60 ticks and not 61.
    QTest::newRow("15 min, tick 61: straight to 59") << 15 << 61 << "13"
                                                     << "59" << false;
    QTest::newRow("15 min, tick 600") << 15 << 600 << "5"
                                      << "0" << true;
    QTest::newRow("15 min, tick 601") << 15 << 601 << "4"
                                      << "59" << false;
    QTest::newRow("15 min, tick 900") << 15 << 900 << "0"
                                      << "0" << true;
    // 2641 is 44 * 60 + 1, so 44 minutes are used up and the first second of the last one has
    // gone: 45 - 1 - 44 = 0 minutes and 59 seconds.
    QTest::newRow("45 min, tick 2641") << 45 << 2641 << "0"
                                       << "59" << false;
    QTest::newRow("32767 min, tick 1") << 32767 << 1 << "32766"
                                       << "59" << false;
}

void TestCountdown::timeline()
{
    QFETCH(int, block);
    QFETCH(int, tick);
    QFETCH(QString, minutes);
    QFETCH(QString, seconds);
    QFETCH(bool, wrap);

    Countdown c;
    c.open(block);
    std::optional<Countdown::Tick> last;
    for (int k = 1; k <= tick; ++k) {
        last = c.tick();
        QVERIFY(last);
        QVERIFY2(!last->endOfTime, qPrintable(QStringLiteral("ended on tick %1").arg(k)));
    }
    QCOMPARE(c.minutesText(), minutes);
    QCOMPARE(c.secondsText(), seconds);
    QCOMPARE(c.wrap(), wrap);
    QVERIFY(c.running());
    // Empty in the opening row, where the loop makes no tick.
    if (last) {
        // What the tick asks to write is what the labels now show.
        QCOMPARE(last->seconds, seconds);
        QCOMPARE(last->minutes, minutes);
    }
}

void TestCountdown::endsOnTheTickAfterTheLastSecond_data()
{
    QTest::addColumn<int>("block");
    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
    QTest::newRow("15") << 15;
    QTest::newRow("120") << 120;
}

void TestCountdown::endsOnTheTickAfterTheLastSecond()
{
    QFETCH(int, block);
    Countdown c;
    c.open(block);
    // A block of N minutes shows its last "0" on tick 60N and ends one tick later, so 15 minutes
    // end on tick 901. The limit leaves four ticks to spare, so an end that comes slightly late is
    // reported by its number.
    QCOMPARE(ticksToEnd(c, 60 * block + 5), 60 * block + 1);
    QCOMPARE(c.state(), Countdown::State::Ended);
    QCOMPARE(c.minutesText(), QStringLiteral("--"));
    QCOMPARE(c.secondsText(), QStringLiteral("--"));
    QVERIFY(!c.wrap());
    // An ended countdown does nothing more, whatever calls it.
    QVERIFY(!c.tick());
    QCOMPARE(c.minutesText(), QStringLiteral("--"));
}

void TestCountdown::everyTickOfABlockFollowsTheTable()
{
    // Tick 60j + m shows 60 - m seconds and N - 1 - j minutes; the wrap flag
    // is set exactly while "0" is shown.
    const int n = 3;
    Countdown c;
    c.open(n);
    // With three minutes, tick 61 has j = 1 and m = 1 and so shows 59 seconds and 3 - 1 - 1 = 1
    // minute.
    for (int j = 0; j < n; ++j) {
        for (int m = 1; m <= 60; ++m) {
            const auto t = c.tick();
            QVERIFY(t && !t->endOfTime);
            QCOMPARE(t->seconds, QString::number(60 - m));
            QCOMPARE(t->minutes, QString::number(n - 1 - j));
            QCOMPARE(c.wrap(), m == 60);
        }
    }
    const auto end = c.tick();
    QVERIFY(end && end->endOfTime);
    QCOMPARE(end->seconds, QStringLiteral("--"));
    QCOMPARE(end->minutes, QStringLiteral("--"));
    // The tick that ends the block is counted as well, which makes 181 for three minutes.
    QCOMPARE(c.ticks(), 60 * n + 1);
}

void TestCountdown::labelsOutsideABlock()
{
    // A countdown that was never opened reads "00", which sets it apart from one that was stopped
    // or ran out, both shown as "--".
    Countdown c;
    QCOMPARE(c.state(), Countdown::State::Idle);
    QCOMPARE(c.minutesText(), QStringLiteral("00"));
    QCOMPARE(c.secondsText(), QStringLiteral("00"));
    QVERIFY(!c.tick());
    // A time stop on an idle slot shows "--" too.
    c.stop();
    QCOMPARE(c.minutesText(), QStringLiteral("--"));
    QCOMPARE(c.secondsText(), QStringLiteral("--"));
    QVERIFY(!c.tick());
}

void TestCountdown::reopeningClearsTheWrapFlag()
{
    // Reopened in the very second that shows "0": the new block must not lose
    // its first minute to the old block's wrap.
    Countdown c;
    c.open(1);
    for (int k = 0; k < 60; ++k)
        c.tick();
    QVERIFY(c.wrap());
    // A flag carried over would make the next tick take a minute at once and show 28 and 59
    // instead of 29 and 59.
    c.open(30);
    QVERIFY(!c.wrap());
    QCOMPARE(c.minutesText(), QStringLiteral("29"));
    QCOMPARE(c.secondsText(), QStringLiteral("60"));
    const auto t = c.tick();
    QCOMPARE(t->minutes, QStringLiteral("29"));
    QCOMPARE(t->seconds, QStringLiteral("59"));
    // One of the new block's 1801 ticks is already spent, so 1800 remain.
    QCOMPARE(ticksToEnd(c, 2000), 30 * 60);
}

void TestCountdown::failureFreezesAndStopClears()
{
    Countdown c;
    c.open(2);
    // Sixty ticks bring the block to 1 minute and "0" with the wrap flag set, so the checks can
    // tell that fail keeps labels and flag alike.
    for (int k = 0; k < 60; ++k)
        c.tick();
    c.fail();
    QCOMPARE(c.state(), Countdown::State::Failed);
    QCOMPARE(c.minutesText(), QStringLiteral("1"));
    QCOMPARE(c.secondsText(), QStringLiteral("0"));
    QVERIFY(c.wrap()); // a failed tick leaves the flag as it was
    QVERIFY(!c.tick());
    QCOMPARE(c.secondsText(), QStringLiteral("0"));

    c.stop();
    QCOMPARE(c.state(), Countdown::State::Stopped);
    QCOMPARE(c.minutesText(), QStringLiteral("--"));
    QVERIFY(!c.wrap());

    // A failure reported after the block ended leaves its "--".
    Countdown ended;
    ended.open(1);
    ticksToEnd(ended, 100);
    ended.fail();
    QCOMPARE(ended.state(), Countdown::State::Ended);
    QCOMPARE(ended.secondsText(), QStringLiteral("--"));
}

void TestCountdown::resumeCarriesOnFromAKnownPoint()
{
    Countdown c;
    // Minutes, seconds and wrap flag are handed back as they stood. Zero minutes and zero seconds
    // with the flag set is the last second of a block, so the next tick ends it.
    c.resume(0, 0, true);
    QVERIFY(c.running());
    const auto t = c.tick();
    QVERIFY(t && t->endOfTime);

    Countdown d;
    d.resume(3, 1, false);
    // Each call to tick in these two lines is a tick of its own: the first shows "0" and the
    // second wraps from 3 minutes to 2.
    QCOMPARE(d.tick()->seconds, QStringLiteral("0"));
    QCOMPARE(d.tick()->minutes, QStringLiteral("2"));
}

void TestCountdown::planPlacesTicksFromTheStart_data()
{
    QTest::addColumn<qint64>("now");
    QTest::addColumn<int>("due");
    QTest::addColumn<qint64>("untilNext");

    // Started at 5000; each row is one timer event, in order.
    QTest::newRow("too early") << qint64(5500) << 0 << qint64(500);
    // Ticks fall due at 6000, 7000, 8000 and so on. At 5999 the one for 6000 is already taken, so
    // the wait runs to 7000 and is 1001 ms long.
    QTest::newRow("woke 1 ms early: counts") << qint64(5999) << 1 << qint64(1001);
    QTest::newRow("late by 300 ms") << qint64(7300) << 1 << qint64(700);
    // The ticks due at 8000, 9000 and 10000 are handed out together. The next stays due at 11000,
    // because a late event does not move the schedule.
    QTest::newRow("held up 3.5 s") << qint64(10500) << 3 << qint64(500);
    QTest::newRow("on time again") << qint64(11000) << 1 << qint64(1000);
}

void TestCountdown::planPlacesTicksFromTheStart()
{
    // The rows run in order on one plan.
    static TickPlan plan;
    // QTest calls this function anew for each row, so the plan is static to last between them.
    // Only the first row starts it, and later rows need the earlier ones to have run.
    if (QByteArray(QTest::currentDataTag()) == "too early")
        plan.start(5000);
    QFETCH(qint64, now);
    QFETCH(int, due);
    QFETCH(qint64, untilNext);
    QCOMPARE(plan.takeDue(now), due);
    QCOMPARE(plan.msUntilNext(now), untilNext);
}

void TestCountdown::lateAndStalledTimersDoNotDrift()
{
    // A timer that wakes up to 40 ms late and twice is held up for seconds:
    // a 2-minute block still ends on the tick due at 121 s.
    QRandomGenerator random(7);
    TickPlan plan;
    Countdown c;
    qint64 now = 1000000;
    plan.start(now);
    c.open(2);
    qint64 endedAt = -1;
    int events = 0;
    while (endedAt < 0 && events < 1000) {
        ++events;
        now += plan.msUntilNext(now) + random.bounded(40);
        // A stall of 4321 ms lets four more ticks fall due, so that event takes five at once. The
        // end comes on event 113, clear of both stalls, so it can be at most 39 ms late.
        if (events == 30 || events == 90)
            now += 4321;
        // One event may hand out several ticks. The loop stops once the block has ended, because a
        // further tick would return nothing and there would be no endOfTime to read.
        for (int n = plan.takeDue(now); n > 0 && endedAt < 0; --n) {
            if (c.tick()->endOfTime)
                endedAt = now;
        }
    }
    QCOMPARE(c.ticks(), 121);
    QVERIFY2(endedAt >= 1000000 + 121000 && endedAt < 1000000 + 121000 + 40,
             qPrintable(QString::number(endedAt - 1000000)));
}

// This main sets up a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestCountdown)
#include "TestCountdown.moc"
