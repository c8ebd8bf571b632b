// A café of any size from the board's default up: the whole server in-process
// on local folders, every listed station opened, counted, journalled, carried
// over a restart, stopped and found in the reports.
#include "BlockJournal.h"
#include "EventLog.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "RegionalSettings.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TakingsReport.h"
#include "TimeBlocks.h"
#include "board/BoardFixture.h"
#include "support/Answered.h"
#include "support/BoardLights.h"
#include "support/ManualClock.h"
#include "support/Must.h"
#include "support/RecordingShare.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

class TestHall : public QObject {
    Q_OBJECT
private slots:
    void everyListedStationRunsABlock_data();
    void everyListedStationRunsABlock();
    void journalOfALargerBoardReadBySmallerOne();
    void escStopsTheLowestReachableSlotScrolledOff();
    void stationsConnectedWhileTheChooserWaits();
};

namespace {

QString pc(int i)
{
    return QStringLiteral("PC%1").arg(i + 1);
}

QStringList commandLines(const BoardFixture& f, const QString& station)
{
    QFile file(setup::stationLocalPath(f.netRoot, station, win::commandFile));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LineBuffer(file.readAll()).lines();
}

int count(const QList<LedgerEvent>& events, EventKind kind)
{
    return int(std::count_if(events.cbegin(), events.cend(),
                             [kind](const LedgerEvent& e) { return e.kind == kind; }));
}

const QDateTime start(QDate(2026, 12, 17), QTime(10, 0));

// Keeps, in order, every connection made ahead and every file read.
class ConnectSpy : public RecordingShare {
public:
    using RecordingShare::RecordingShare;
    void connectAhead(const QString& computer) override
    {
        std::lock_guard lock(m_orderMutex);
        m_order << QStringLiteral("connect ") + computer;
    }
    IoResult read(const QString& path) override
    {
        {
            std::lock_guard lock(m_orderMutex);
            m_order << QStringLiteral("read ") + path;
        }
        return RecordingShare::read(path);
    }
    QStringList order() const
    {
        std::lock_guard lock(m_orderMutex);
        return m_order;
    }
    QStringList connected() const
    {
        QStringList out;
        for (const QString& step : order())
            if (step.startsWith(QLatin1String("connect ")))
                out << step.mid(8);
        out.sort();
        return out;
    }

private:
    mutable std::mutex m_orderMutex;
    QStringList m_order;
};

} // namespace

void TestHall::everyListedStationRunsABlock_data()
{
    QTest::addColumn<int>("stations");
    for (int n : {12, 13, 40, 100})
        QTest::addRow("%d stations", n) << n;
}

void TestHall::everyListedStationRunsABlock()
{
    QFETCH(int, stations);
    // Two names more than the board holds: they are never touched.
    QStringList names;
    for (int i = 0; i < stations + 2; ++i)
        names << pc(i);
    BoardFixture f(names);
    f.stations = stations;
    ManualClock clock(start);
    f.clock = &clock;
    for (const QString& name : names)
        f.makeStation(name);

    auto app = f.makeApp();
    app->start();
    app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    TForm1& board = app->form1();

    // Listed: the registry's first N names, each green in its slot, no slot more.
    QCOMPARE(board.slotCount(), stations);
    QCOMPARE(board.slotScroll() != nullptr, stations > TForm1::fixedSlots);
    for (int i = 0; i < stations; ++i) {
        QCOMPARE(board.stationName(i), pc(i));
        QVERIFY2(board.slot(i).panel->isVisibleTo(&board), qPrintable(pc(i)));
        QCOMPARE(board.light(i), Light::Green);
    }
    QVERIFY(!board.findChild<QWidget*>(QStringLiteral("PanelC%1").arg(stations)));

    // Opened and booked, each on its own station.
    QList<QStringList> beyond;
    for (int i = stations; i < stations + 2; ++i)
        beyond << commandLines(f, pc(i));
    // The ticks come by hand: a busy machine must not let a timer add one.
    SlotTimers& timers = app->timeBlocks().timers();
    for (int i = 0; i < stations; ++i) {
        board.slot(i).open->click();
        timers.stop(i);
    }
    QTRY_VERIFY(answered(app->pool(), board));
    SlotControl& handlers = app->timeBlocks().handlers();
    for (int i = 0; i < stations; ++i) {
        QVERIFY2(handlers.countdown(i).running(), qPrintable(pc(i)));
        QCOMPARE(commandLines(f, pc(i)).value(5), QStringLiteral("1"));
    }
    for (int i = stations; i < stations + 2; ++i)
        QCOMPARE(commandLines(f, pc(i)), beyond.at(i - stations));

    // Counted: one tick each, published to each station.
    clock.advanceSecs(1);
    for (int i = 0; i < stations; ++i)
        handlers.TimerTimer(i);
    QTRY_VERIFY(answered(app->pool(), board));
    for (int i = 0; i < stations; ++i) {
        const QStringList lines = commandLines(f, pc(i));
        QCOMPARE(lines.value(6), QStringLiteral("59"));
        QCOMPARE(lines.value(7), QStringLiteral("14"));
    }

    // Journalled: a block per slot, under its station's name.
    app->form1().BitBtn2->click(); // refresh all: the journal is on disk first
    QCOMPARE(f.launcher.calls.size(), size_t(1));
    QVERIFY(f.launcher.calls.front().args.contains(QStringLiteral("--stations=%1").arg(stations)));
    app.reset();
    const JournalReading journal =
        BlockJournal(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                     BlockJournal::windowsPath(), clock, stations)
            .read();
    QVERIFY(journal.problems.isEmpty());
    QCOMPARE(journal.entries.size(), stations);
    for (int i = 0; i < stations; ++i) {
        QCOMPARE(journal.entries.at(i).slot, i);
        QCOMPARE(journal.entries.at(i).station, pc(i));
    }

    // Resumed by the next copy, two seconds later.
    clock.advanceSecs(2);
    auto next = f.makeApp();
    next->start();
    SlotControl& resumed = next->timeBlocks().handlers();
    for (int i = 0; i < stations; ++i) {
        QVERIFY2(resumed.countdown(i).running(), qPrintable(pc(i)));
        QCOMPARE(resumed.countdown(i).seconds(), 57);
        QVERIFY(next->timeBlocks().timers().isActive(i));
    }

    // Ended: a time stop on each, written to each station.
    next->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(next->form1()), 0);
    for (int i = 0; i < stations; ++i)
        next->form1().slot(i).timeStop->click();
    QTRY_VERIFY(answered(next->pool(), next->form1()));
    for (int i = 0; i < stations; ++i) {
        QVERIFY(!resumed.countdown(i).running());
        QCOMPARE(commandLines(f, pc(i)).value(5), QStringLiteral("0"));
    }
    QVERIFY(f.messages.said().isEmpty());

    // Reported: one booked block per station, and each slot's events.
    QCOMPARE(next->eventLog().flush(), QString());
    RegionalSettings regional;
    const auto report = takingsOf(next->ledger(), start.date(), start.date(), regional);
    QVERIFY(std::holds_alternative<TakingsReport>(report));
    const TakingsReport& takings = std::get<TakingsReport>(report);
    QCOMPARE(takings.total.blocks, stations);
    QCOMPARE(takings.byStation.size(), stations);
    for (int i = 0; i < stations; ++i)
        QCOMPARE(takings.byStation.value(pc(i)).blocks, 1);
    const QList<LedgerEvent> events =
        test::must(next->ledger().events(start.addDays(-1), start.addDays(1), 10 * stations));
    QCOMPARE(count(events, EventKind::Opened), stations);
    QCOMPARE(count(events, EventKind::Resumed), stations);
    QCOMPARE(count(events, EventKind::Stopped), stations);
    QSet<int> slotsStopped;
    for (const LedgerEvent& e : events)
        if (e.kind == EventKind::Stopped && e.slot)
            slotsStopped.insert(*e.slot);
    QCOMPARE(slotsStopped.size(), stations);
}

// A hall's journal read by a counter set back to twelve: the blocks of the
// slots it has go on, the others are ended as for a station no longer listed.
void TestHall::journalOfALargerBoardReadBySmallerOne()
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << pc(i);
    BoardFixture f(names);
    ManualClock clock(start);
    f.clock = &clock;
    for (const QString& name : names)
        f.makeStation(name);
    {
        BlockJournal hall(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                          BlockJournal::windowsPath(), clock, 40);
        QVERIFY(hall.recordRunning(3, pc(3), 9, 30, false));
        QVERIFY(hall.recordRunning(39, pc(39), 9, 30, false));
    }
    clock.advanceSecs(1);
    auto app = f.makeApp(); // the default board
    app->start();
    SlotControl& handlers = app->timeBlocks().handlers();
    QVERIFY(handlers.countdown(3).running());
    QTRY_VERIFY(answered(app->pool(), QStringList{pc(39)}));
    QCOMPARE(commandLines(f, pc(39)).value(5), QStringLiteral("0"));
    QCOMPARE(f.messages.said().size(), 1);
    QVERIFY2(f.messages.said().constFirst().contains(pc(39)),
             qPrintable(f.messages.said().constFirst()));
    // Logged with its station; the slot is none of this board's.
    QCOMPARE(app->eventLog().flush(), QString());
    const QList<LedgerEvent> events =
        test::must(app->ledger().events(start.addDays(-1), start.addDays(1), 10));
    QCOMPARE(count(events, EventKind::EndedAtStart), 1);
    for (const LedgerEvent& e : events)
        if (e.kind == EventKind::EndedAtStart)
            QVERIFY(e.station == pc(39) && !e.slot);
    app->shutdown();
    const JournalReading left =
        BlockJournal(DrivePaths(f.driveC).toLocal(BlockJournal::windowsPath()),
                     BlockJournal::windowsPath(), clock)
            .read();
    QCOMPARE(left.entries.size(), 1);
    QCOMPARE(left.entries.constFirst().station, pc(3));
}

// Esc presses the stop-time button of the lowest listed, reachable slot,
// however far down the list the operator has scrolled; the slot is brought
// into view.
void TestHall::escStopsTheLowestReachableSlotScrolledOff()
{
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << pc(i);
    BoardFixture f(names);
    f.stations = 40;
    for (int i = 0; i < 40; ++i)
        if (i >= 20) // the first twenty stay unreachable
            f.makeStation(pc(i));
    auto app = f.makeApp();
    app->start();
    app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(app->form1()), 0);
    TForm1& board = app->form1();
    QSignalSpy stopped(&board, &TForm1::timeStopClicked);
    QScrollArea* scroll = board.slotScroll();
    QVERIFY(scroll);
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    QTest::keyClick(&board, Qt::Key_Escape);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.constFirst().constFirst().toInt(), 20);
    const QRect seen(QPoint(0, 0), scroll->viewport()->size());
    const QRect slot20(board.slot(20).panel->mapTo(scroll->viewport(), QPoint(0, 0)),
                       board.slot(20).panel->size());
    QVERIFY(seen.contains(slot20));
}

// Every listed station (the first N lines, a name that could change a path
// left out) is connected at start, before the operator chooses a way of
// working; the board's first probe of each comes after its connection.
void TestHall::stationsConnectedWhileTheChooserWaits()
{
    QStringList names;
    for (int i = 0; i < 14; ++i)
        names << pc(i);
    names[2].clear();
    names[5] = QStringLiteral("..");
    BoardFixture f(names);
    f.stations = 13;
    for (const QString& name : names)
        if (!name.isEmpty() && name != QLatin1String(".."))
            f.makeStation(name);
    auto spy = std::make_shared<ConnectSpy>(std::make_shared<LocalShare>(f.netRoot));
    auto app = f.makeApp(spy);
    app->start();
    QStringList expected;
    for (int i = 0; i < 13; ++i)
        if (i != 2 && i != 5)
            expected << pc(i);
    expected.sort();
    QTRY_VERIFY(answered(app->pool(), expected));
    QCOMPARE(spy->connected(), expected);
    QVERIFY(app->form6().isVisible());
    QCOMPARE(spy->paths(), QStringList()); // nothing read before the board asks

    app->chooseTimedWorking();
    QTRY_VERIFY(answered(app->pool(), expected));
    const QStringList order = spy->order();
    for (const QString& name : std::as_const(expected)) {
        const qsizetype connected = order.indexOf(QStringLiteral("connect ") + name);
        const qsizetype probed =
            order.indexOf(QStringLiteral("read ") + stationPath(name, win::markerFileTail));
        QVERIFY2(connected >= 0 && probed > connected, qPrintable(name));
        QCOMPARE(app->form1().light(names.indexOf(name)), Light::Green);
    }
    QCOMPARE(spy->connected(), expected); // once each
}

QTEST_MAIN(TestHall)
#include "TestHall.moc"
