#include "BlockJournal.h"
#include "Clock.h"
#include "EventLog.h"
#include "Ledger.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TFormControl.h"
#include "TimeBlocks.h"
#include "board/BoardFixture.h"
#include "support/Answered.h"
#include "support/BoardLights.h"
#include "support/Must.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

namespace {
const QString PC1 = QStringLiteral("PC1");
const QString PC2 = QStringLiteral("PC2");

// One event as the test states it: kind, slot (-1: none), station, minutes
// (-1: none), note.
QString line(EventKind kind, int slot, const QString& station, int minutes = -1,
             const QString& note = {})
{
    return QStringLiteral("%1|%2|%3|%4|%5")
        .arg(eventKindCode(kind), slot < 0 ? QString() : QString::number(slot), station,
             minutes < 0 ? QString() : QString::number(minutes), note);
}

QString line(const LedgerEvent& e)
{
    return line(e.kind, e.slot.value_or(-1), e.station, e.minutes.value_or(-1), e.text);
}

QStringList loggedEvents(ServerApp& app)
{
    app.eventLog().flush();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList lines;
    for (const LedgerEvent& e :
         test::must(app.ledger().events(now.addDays(-2), now.addDays(2), 1000)))
        lines << line(e);
    return lines;
}

void tickUntilEnded(SlotControl& handlers, int slot)
{
    for (int i = 0; i < 100 && handlers.countdown(slot).running(); ++i)
        handlers.TimerTimer(slot);
}
} // namespace

// The whole server as the program builds it: what the operator does on the
// board and in the central control window, and what the stations answer,
// ends up in the events log, in the order it happened.
class TestEventsFromServer : public QObject {
    Q_OBJECT
private slots:
    void everyActionIsLogged();
};

void TestEventsFromServer::everyActionIsLogged()
{
    BoardFixture f({PC1, PC2});
    f.makeStation(PC1);
    f.makeStation(PC2);
    auto app = f.makeApp();
    app->start();
    app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    SlotControl& handlers = app->timeBlocks().handlers();
    TForm1& board = app->form1();
    // The ticks are driven by hand here.
    const auto open = [&](int slot, const QString& minutes) {
        board.slot(slot).minutes->setEditText(minutes);
        board.slot(slot).open->click();
        app->timeBlocks().timers().stop(slot);
        QTRY_VERIFY(test::answered(app->pool(), board));
    };

    // A block of one minute runs to its end.
    open(0, QStringLiteral("1"));
    tickUntilEnded(handlers, 0);
    // One of fifteen is stopped three seconds in.
    open(1, QStringLiteral("15"));
    for (int i = 0; i < 3; ++i)
        handlers.TimerTimer(1);
    board.slot(1).timeStop->click();
    // The three orders.
    board.slot(1).shutDown->click();
    board.slot(0).logOff->click();
    board.slot(0).closeClient->click();
    QTRY_VERIFY(test::answered(app->pool(), board));
    // The tariffs saved, then the day totals recounted.
    TFormControl& control = app->formControl();
    control.Edit2->setText(QStringLiteral("0.75"));
    control.BitBtn2Click();
    control.showTables(nullptr);
    control.BitBtn12Click();
    control.close();
    // PC2 goes away in the middle of a block.
    open(1, QStringLiteral("10"));
    QVERIFY(QFile::remove(setup::stationLocalPath(f.netRoot, PC2, win::commandFile)));
    handlers.TimerTimer(1);
    QTRY_VERIFY(test::answered(app->pool(), board));
    // PC1 counts when the server is refreshed.
    open(0, QStringLiteral("20"));
    handlers.TimerTimer(0);
    QTRY_VERIFY(test::answered(app->pool(), board));
    QVERIFY(f.messages.errors().isEmpty());

    const QString games = QStringLiteral("ألعاب");
    const QStringList before = {
        line(EventKind::Opened, 0, PC1, 1),
        line(EventKind::Booked, 0, PC1, 1, games),
        line(EventKind::Ended, 0, PC1),
        line(EventKind::Opened, 1, PC2, 15),
        line(EventKind::Booked, 1, PC2, 15, games),
        line(EventKind::Stopped, 1, PC2, 14, QStringLiteral("المتبقي 14:57")),
        line(EventKind::ShutDown, 1, PC2),
        line(EventKind::LogOff, 0, PC1),
        line(EventKind::CloseClient, 0, PC1),
        line(EventKind::TariffChanged, -1, {}, -1,
             QStringLiteral("ألعاب من 0.5 إلى 0.75، أنترنيت من 0.5 إلى 0.5")),
        line(EventKind::Recount, -1, {}),
        line(EventKind::Opened, 1, PC2, 10),
        line(EventKind::Booked, 1, PC2, 10, games),
        line(EventKind::StationLost, 1, PC2, -1, QStringLiteral("المتبقي 9:59")),
        line(EventKind::Opened, 0, PC1, 20),
        line(EventKind::Booked, 0, PC1, 20, games),
    };
    QCOMPARE(loggedEvents(*app), before);

    // Refresh all: the next copy carries PC1's block on, and ends one that
    // ran out while no server counted it (journalled by hand, 20 minutes ago).
    board.BitBtn2->click();
    app.reset();
    SystemClock clock;
    BlockJournal journal(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                         BlockJournal::windowsPath(), clock);
    // PC2's lost block stays in the journal, stopped; here it is replaced
    // by one that ran out twenty minutes ago.
    QList<JournalEntry> entries = journal.read().entries;
    entries.removeIf([](const JournalEntry& e) { return e.slot == 1; });
    QCOMPARE(entries.size(), 1);
    JournalEntry gone;
    gone.slot = 1;
    gone.station = PC2;
    gone.minutes = 4;
    gone.seconds = 30;
    gone.lastTick = QDateTime::currentDateTime().addSecs(-20 * 60);
    entries.append(gone);
    QVERIFY(journal.replaceAll(entries));
    auto next = f.makeApp();
    next->start();
    QVERIFY(next->timeBlocks().handlers().countdown(0).running());
    QStringList after = before;
    after << line(EventKind::Resumed, 0, PC1, 19, QStringLiteral("المتبقي 19:59"))
          << line(EventKind::EndedAtStart, 1, PC2);
    QStringList logged = loggedEvents(*next);
    // The resumed block lost the time since its last tick: under a second.
    if (logged.size() == after.size())
        logged[after.size() - 2].replace(QStringLiteral("19:58"), QStringLiteral("19:59"));
    QCOMPARE(logged, after);
}

QTEST_MAIN(TestEventsFromServer)
#include "TestEventsFromServer.moc"
