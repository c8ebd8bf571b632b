#include "BlockJournal.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TimeBlocks.h"
#include "board/BoardFixture.h"
#include "support/Answered.h"
#include "support/BoardLights.h"
#include "support/HeldShare.h"
#include "support/ManualClock.h"
#include "support/Must.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

namespace {
const QString PC1 = QStringLiteral("PC1");
const QString PC2 = QStringLiteral("PC2");
} // namespace

// The whole server program in-process: refresh all ends one copy and the
// next one, started over the same tree, carries the block on.
class TestJournalRefresh : public QObject {
    Q_OBJECT
private slots:
    void refreshAllKeepsTheBlockCounting();
    void resumedBeforeAnyWayOfWorkingIsChosen();
    void refreshAllWritesWhatWaitsFirst();

private:
    QStringList commandLines(const BoardFixture& f, const QString& station) const;
    int bookings(ServerApp& app) const;
};

QStringList TestJournalRefresh::commandLines(const BoardFixture& f, const QString& station) const
{
    QFile file(setup::stationLocalPath(f.netRoot, station, win::commandFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LineBuffer(file.readAll()).lines();
}

int TestJournalRefresh::bookings(ServerApp& app) const
{
    int n = 0;
    for (const DayRow& day : test::must(app.ledger().days()))
        n += int(test::must(app.ledger().details(day.dateDay)).size());
    return n;
}

void TestJournalRefresh::refreshAllKeepsTheBlockCounting()
{
    BoardFixture f({PC1, PC2});
    ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    f.clock = &clock;
    f.makeStation(PC1);
    f.makeStation(PC2);
    auto app = f.makeApp();
    app->start();
    app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    app->form1().slot(1).open->click();
    SlotControl& handlers = app->timeBlocks().handlers();
    for (int k = 0; k < 3; ++k) {
        clock.advanceSecs(1);
        handlers.TimerTimer(1);
    }
    QTRY_VERIFY(answered(app->pool(), app->form1()));
    QTRY_COMPARE(bookings(*app), 1);
    const int secondsBefore = handlers.countdown(1).seconds();
    QCOMPARE(handlers.countdown(1).minutes(), 14);

    app->form1().BitBtn2->click(); // refresh all
    QCOMPARE(f.launcher.calls.size(), size_t(1));
    app.reset(); // the old copy ends with the handler

    clock.set(clock.now().addMSecs(2400));
    auto next = f.makeApp();
    next->start();
    SlotControl& resumed = next->timeBlocks().handlers();
    QVERIFY(resumed.countdown(1).running());
    QVERIFY(next->timeBlocks().timers().isActive(1));
    QCOMPARE(resumed.countdown(1).minutes(), 14);
    // Only the time since the last tick is taken off: two whole seconds.
    QCOMPARE(resumed.countdown(1).seconds(), secondsBefore - 2);
    QCOMPARE(next->form1().slot(1).minutesLeft->text(), QStringLiteral("14"));

    resumed.TimerTimer(1);
    QTRY_VERIFY(answered(next->pool(), next->form1()));
    const QStringList lines = commandLines(f, PC2);
    QCOMPARE(lines.value(5), QStringLiteral("1"));
    QCOMPARE(lines.value(6), QString::number(resumed.countdown(1).seconds()));
    QCOMPARE(lines.value(7), QStringLiteral("14"));
    // Nothing else about refresh all changed: the new copy asks again for a
    // way of working, and the block was booked once.
    QVERIFY(!next->form1().isVisible());
    QCOMPARE(bookings(*next), 1);
    QVERIFY(f.messages.said().isEmpty());
}

void TestJournalRefresh::resumedBeforeAnyWayOfWorkingIsChosen()
{
    BoardFixture f({PC1, PC2});
    ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    f.clock = &clock;
    f.makeStation(PC1);
    f.makeStation(PC2);
    auto app = f.makeApp();
    app->start();
    app->chooseCardWorking();
    // A block opened in an earlier run (journalled by hand here) goes on in
    // card working too, with its controls hidden.
    app.reset();
    BlockJournal journal(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                         BlockJournal::windowsPath(), clock);
    QVERIFY(journal.recordRunning(0, PC1, 4, 30, false));

    clock.set(clock.now().addMSecs(10400));
    auto next = f.makeApp();
    next->start();
    SlotControl& resumed = next->timeBlocks().handlers();
    QVERIFY(resumed.countdown(0).running());
    QCOMPARE(resumed.countdown(0).minutes(), 4);
    QCOMPARE(resumed.countdown(0).seconds(), 20);
    // The handlers name the station before the board has been shown.
    QCOMPARE(next->form1().stationName(0), PC1);
    next->chooseCardWorking();
    QVERIFY(resumed.countdown(0).running());
    QCOMPARE(next->form1().stationName(0), PC1);
    resumed.TimerTimer(0);
    QTRY_VERIFY(answered(next->pool(), next->form1()));
    QCOMPARE(commandLines(f, PC1).value(7), QStringLiteral("4"));
    QCOMPARE(bookings(*next), 0);
}

void TestJournalRefresh::refreshAllWritesWhatWaitsFirst()
{
    BoardFixture f({PC1, PC2});
    ManualClock clock(QDateTime(QDate(2026, 12, 17), QTime(10, 0)));
    f.clock = &clock;
    f.makeStation(PC1);
    f.makeStation(PC2);
    auto held = std::make_shared<HeldShare>(std::make_shared<LocalShare>(f.netRoot));
    auto app = f.makeApp(held, 2000);
    app->start();
    app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    app->form1().slot(0).open->click();
    app->form1().slot(1).open->click();
    SlotControl& handlers = app->timeBlocks().handlers();
    QTRY_VERIFY(answered(app->pool(), app->form1()));

    // PC1 is slow; its time stop and an order still wait when refresh all is
    // pressed. PC2 counts on and is carried on by the next copy.
    held->delay(PC1, 150);
    app->form1().slot(0).timeStop->click();
    app->form1().slot(0).shutDown->click();
    handlers.TimerTimer(1);
    app->form1().BitBtn2->click();
    // The next copy was started after both had reached the station.
    QCOMPARE(f.launcher.calls.size(), size_t(1));
    QCOMPARE(commandLines(f, PC1).value(5), QStringLiteral("0"));
    QCOMPARE(commandLines(f, PC1).value(2), QStringLiteral("1"));
    app.reset();
    const JournalReading journal =
        BlockJournal(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                     BlockJournal::windowsPath(), clock)
            .read();
    QVERIFY(journal.closes.isEmpty());
    QCOMPARE(journal.entries.size(), 1);
    QCOMPARE(journal.entries[0].station, PC2);
    QVERIFY(f.messages.said().isEmpty());
    held->releaseAll();
}

QTEST_MAIN(TestJournalRefresh)
#include "TestJournalRefresh.moc"
