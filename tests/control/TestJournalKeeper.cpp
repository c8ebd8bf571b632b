#include "BlockJournal.h"
#include "JournalKeeper.h"
#include "Messages.h"
#include "ServerTexts.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "SlotTimers.h"
#include "StationDues.h"
#include "StationPool.h"
#include "support/Answered.h"
#include "support/HeldShare.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <thread>

using namespace quendrix;
using namespace quendrix::test;

namespace {
const QString PC1 = QStringLiteral("PC1");
const QString PC2 = QStringLiteral("PC2");
const QString PC3 = QStringLiteral("PC3");
const QString PC4 = QStringLiteral("PC4"); // listed, but no client folder: never answers

QStringList texts(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* t : items)
        out << QString::fromUtf8(t);
    return out;
}

// Notes where a resumed block's first tick was placed.
class PlacedTicks : public ManualTicks {
public:
    std::array<int, 12> firstIn{};
    void startIn(int i, int firstTickMs) override
    {
        firstIn.at(i) = firstTickMs;
        start(i);
    }
};

// Everything one run of the server holds in memory. Dropping it without
// stopping anything is what a crash or SIGKILL leaves behind: the journal
// file and the station files, nothing else.
// timers: the program's own timers in place of the ticks made by hand.
struct ServerRun {
    ServerRun(std::shared_ptr<Share> share, const QString& journalPath, const Clock& clock,
              const QStringList& listed, TickSource* timers = nullptr)
        : source(timers ? *timers : ticks)
        , pool(std::move(share), 30000)
        , control(view, source, pool, booking, messages)
        , journal(journalPath, BlockJournal::windowsPath(), clock)
        , keeper(journal, control, view, source, messages)
    {
        for (int i = 0; i < listed.size(); ++i)
            view.board.at(i).name = listed.at(i);
    }
    ResumePlan resume(const QStringList& listed)
    {
        return keeper.resumeAtStart(listed, [this](int slot, const QString& station) {
            view.board.at(slot).name = station;
        });
    }
    void tick(int slot, int times = 1)
    {
        for (int k = 0; k < times; ++k)
            control.TimerTimer(slot);
    }
    bool settled() { return answered(pool, view); }

    FakeSlots view;
    PlacedTicks ticks;
    TickSource& source;
    FakeBooking booking;
    RecordedMessages messages;
    StationPool pool;
    SlotControl control;
    BlockJournal journal;
    JournalKeeper keeper;
};
} // namespace

// The journal kept by real slot handlers on real station folders, across runs
// of the server that end without warning.
class TestJournalKeeper : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoBlocksSurviveACrash();
    void resumedBlockEndsOnItsSecondOnTheRealTimers();
    void blockThatRanOutIsEndedAtStart();
    void renamedSlotIsEndedAndToldOnce();
    void damagedJournalIsToldOnceAndIgnored();
    void failedTickComesBackFrozen();
    void journalFollowsEveryChange();
    void journalThatCannotBeSavedIsToldOnce();
    void killedWhileTheEndWaitsForItsStation();
    void killedBeforeAnOpeningWasAnswered_data();
    void killedBeforeAnOpeningWasAnswered();
    void endNeverConfirmedIsTriedAtEveryStart();
    void stopOwedWhileAnEarlierOpeningIsSettled();

private:
    std::unique_ptr<ServerRun> startRun(const QStringList& listed, TickSource* timers = nullptr);
    QStringList fileLines(const QString& station) const;
    QList<JournalEntry> journalled() const;
    QList<PendingClose> owed() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<HeldShare> m_share;
    ManualClock m_clock;
    QString m_journalPath;
    QStringList m_listed;
};

void TestJournalKeeper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString& name : {PC1, PC2, PC3})
        QCOMPARE(setup::createStationFolder(m_dir->path(), name).error(), QString());
    m_share = std::make_shared<HeldShare>(std::make_shared<LocalShare>(m_dir->path()));
    m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(1, 0), Qt::UTC));
    m_journalPath = m_dir->filePath(QStringLiteral("RunningBlocks.inf"));
    m_listed = QStringList{PC1, PC2, PC3, PC4};
}

void TestJournalKeeper::cleanup()
{
    m_share->releaseAll();
    m_dir.reset();
}

std::unique_ptr<ServerRun> TestJournalKeeper::startRun(const QStringList& listed,
                                                       TickSource* timers)
{
    return std::make_unique<ServerRun>(m_share, m_journalPath, m_clock, listed, timers);
}

QStringList TestJournalKeeper::fileLines(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_dir->path(), station, win::commandFile));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return LineBuffer(f.readAll()).lines();
}

QList<JournalEntry> TestJournalKeeper::journalled() const
{
    BlockJournal reader(m_journalPath, BlockJournal::windowsPath(), m_clock);
    const JournalReading r = reader.read();
    return r.problems.isEmpty() ? r.entries : QList<JournalEntry>{};
}

QList<PendingClose> TestJournalKeeper::owed() const
{
    BlockJournal reader(m_journalPath, BlockJournal::windowsPath(), m_clock);
    return reader.read().closes;
}

void TestJournalKeeper::twoBlocksSurviveACrash()
{
    auto run = startRun(m_listed);
    run->view.board[1].minutesBox = QStringLiteral("10");
    run->control.BitBtnOpenClick(0);
    run->control.BitBtnOpenClick(1);
    for (int k = 0; k < 5; ++k) {
        m_clock.advanceSecs(1);
        run->tick(0);
        run->tick(1);
    }
    QTRY_VERIFY(run->settled());
    QCOMPARE(run->booking.rows.size(), 2);
    QCOMPARE(fileLines(PC1).mid(5, 3), texts({"1", "55", "14"}));
    run.reset(); // killed: nothing ended, nothing stopped

    m_clock.advanceSecs(30);
    m_clock.set(m_clock.now().addMSecs(400));
    run = startRun({});
    const ResumePlan plan = run->resume(m_listed);
    QCOMPARE(plan.actions.size(), 2);
    QCOMPARE(run->view.board[0].labelM, QStringLiteral("14"));
    QCOMPARE(run->view.board[0].labelS, QStringLiteral("25"));
    QCOMPARE(run->view.board[1].labelM, QStringLiteral("9"));
    QCOMPARE(run->view.board[1].labelS, QStringLiteral("25"));
    QVERIFY(run->ticks.active[0] && run->ticks.active[1]);
    // The next tick falls on the second the first run would have ticked.
    QCOMPARE(run->ticks.firstIn[0], 600);
    // The stations were never told to close, and the new run books nothing.
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("1"));
    QCOMPARE(fileLines(PC2)[5], QStringLiteral("1"));
    QVERIFY(run->booking.rows.isEmpty());
    QVERIFY(run->messages.said().isEmpty() && run->messages.errors().isEmpty());

    m_clock.set(m_clock.now().addMSecs(600));
    run->tick(0);
    run->tick(1);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).mid(5, 3), texts({"1", "24", "14"}));
    QCOMPARE(fileLines(PC2).mid(5, 3), texts({"1", "24", "9"}));
    QCOMPARE(journalled().size(), 2);
    QCOMPARE(journalled()[0].seconds, 24);
    QCOMPARE(journalled()[0].lastTick, m_clock.now());
    QVERIFY(run->booking.rows.isEmpty());
}

void TestJournalKeeper::resumedBlockEndsOnItsSecondOnTheRealTimers()
{
    // The program's timers, for the second run, on the test's clock, moved by hand.
    QObject owner;
    SlotTimers timers(&owner, m_clock);
    // A one-minute block opened at second 0: its end-of-time tick is the
    // 61st, due at second 61. Five ticks, then the server is killed.
    auto run = startRun(m_listed);
    run->view.board[0].minutesBox = QStringLiteral("1");
    run->control.BitBtnOpenClick(0);
    for (int k = 0; k < 5; ++k) {
        m_clock.advanceSecs(1);
        run->tick(0);
    }
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).mid(5, 3), texts({"1", "55", "0"}));
    run.reset();

    // Started again at second 35.4, on the program's timers.
    m_clock.set(m_clock.now().addMSecs(30400));
    run = startRun({}, &timers);
    connect(&timers, &SlotTimers::ticked, &run->control, &SlotControl::TimerTimer);
    QSignalSpy ticked(&timers, &SlotTimers::ticked);
    QSignalSpy woke(timers.timer(0), &QTimer::timeout);
    auto pass = [&](qint64 ms) { m_clock.advanceMs(ms); };
    run->resume(m_listed);
    QCOMPARE(run->view.board[0].labelS, QStringLiteral("25"));
    // The next tick is due at second 36, 600 ms on: the timer is set for that,
    QVERIFY(timers.timer(0)->isActive());
    QCOMPARE(timers.timer(0)->interval(), 600);
    // and a wake-up before it (beyond the timer's precision) ticks nothing.
    pass(600 - TickPlan::earlyMs - 1);
    QVERIFY(woke.wait(10000));
    QCOMPARE(ticked.size(), 0);
    pass(TickPlan::earlyMs + 1);
    QTRY_COMPARE_WITH_TIMEOUT(ticked.size(), 1, 10000);
    QCOMPARE(run->view.board[0].labelS, QStringLiteral("24"));

    // Up to second 60 (the ticks a busy thread missed are made up at once):
    // still counting.
    pass(24 * 1000);
    QTRY_COMPARE_WITH_TIMEOUT(ticked.size(), 25, 10000);
    QVERIFY(timers.isActive(0));
    QCOMPARE(run->view.board[0].labelM, QStringLiteral("0"));
    QCOMPARE(run->view.board[0].labelS, QStringLiteral("0"));
    // Second 61: the end of time, on the tick it was due on before the kill.
    pass(1000);
    QTRY_COMPARE_WITH_TIMEOUT(ticked.size(), 26, 10000);
    QVERIFY(!timers.isActive(0));
    QCOMPARE(run->view.board[0].labelM, QStringLiteral("--"));
    QTRY_COMPARE(fileLines(PC1)[5], QStringLiteral("0"));
    QTRY_VERIFY(run->settled());
    QVERIFY(run->booking.rows.isEmpty());
}

void TestJournalKeeper::blockThatRanOutIsEndedAtStart()
{
    auto run = startRun(m_listed);
    run->view.board[2].minutesBox = QStringLiteral("1");
    run->control.BitBtnOpenClick(2);
    m_clock.advanceSecs(10);
    run->tick(2, 10);
    QTRY_VERIFY(run->settled());
    run.reset();

    m_clock.advanceSecs(120);
    run = startRun({});
    QSignalSpy ended(&run->keeper, &JournalKeeper::endWritten);
    run->resume(m_listed);
    QCOMPARE(run->view.board[2].labelM, QStringLiteral("--"));
    QCOMPARE(run->view.board[2].labelS, QStringLiteral("--"));
    QVERIFY(!run->ticks.active[2]);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended[0], QVariantList({2, true}));
    QCOMPARE(fileLines(PC3).mid(5, 3), texts({"0", "--", "--"}));
    QVERIFY(journalled().isEmpty());
    QCoreApplication::processEvents();
    // The end of time tells nobody.
    QVERIFY(run->messages.said().isEmpty());
}

void TestJournalKeeper::renamedSlotIsEndedAndToldOnce()
{
    auto run = startRun(m_listed);
    run->control.BitBtnOpenClick(1);
    m_clock.advanceSecs(1);
    run->tick(1);
    QTRY_VERIFY(run->settled());
    run.reset();

    // Slot 1 now names another station; PC2's flag must not stay up unwatched.
    const QStringList renamed{PC1, PC3, QString(), PC4};
    run = startRun({});
    QSignalSpy ended(&run->keeper, &JournalKeeper::endWritten);
    run->resume(renamed);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(fileLines(PC2)[5], QStringLiteral("0"));
    // Lines 6 and 7 keep the last tick, as after a time stop.
    QCOMPARE(fileLines(PC2).mid(6, 2), texts({"59", "14"}));
    QVERIFY(!run->ticks.active[1]);
    QCOMPARE(run->view.board[1].labelM, QStringLiteral("00"));
    QTRY_COMPARE(run->messages.said().size(), 1);
    QVERIFY(run->messages.said()[0].contains(PC2));
    QVERIFY(journalled().isEmpty());

    run = startRun({});
    run->resume(renamed);
    QCoreApplication::processEvents();
    QVERIFY(run->messages.said().isEmpty());
}

void TestJournalKeeper::damagedJournalIsToldOnceAndIgnored()
{
    {
        QFile f(m_journalPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("QuendrixRunningBlocks\t1\r\nblock\t0\trunning\t14\t5");
    }
    auto run = startRun({});
    run->resume(m_listed);
    QTRY_COMPARE(run->messages.said().size(), 1);
    QVERIFY(!run->ticks.active[0]);
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("0"));
    // Written back whole, so the next start has nothing to tell.
    BlockJournal reader(m_journalPath, BlockJournal::windowsPath(), m_clock);
    QVERIFY(reader.read().problems.isEmpty());
    run = startRun({});
    run->resume(m_listed);
    QCoreApplication::processEvents();
    QVERIFY(run->messages.said().isEmpty());
}

void TestJournalKeeper::failedTickComesBackFrozen()
{
    auto run = startRun(m_listed);
    run->control.BitBtnOpenClick(3); // PC4 has no client folder
    m_clock.advanceSecs(1);
    run->tick(3);
    QTRY_VERIFY(run->settled());
    QCOMPARE(run->control.countdown(3).state(), Countdown::State::Failed);
    QCOMPARE(journalled().size(), 1);
    QCOMPARE(journalled()[0].phase, JournalEntry::Phase::Stopped);
    run.reset();

    // An hour later nothing was counted, as nothing counted in the first run.
    m_clock.advanceSecs(3600);
    run = startRun({});
    run->resume(m_listed);
    QCOMPARE(run->view.board[3].labelM, QStringLiteral("14"));
    QCOMPARE(run->view.board[3].labelS, QStringLiteral("59"));
    QCOMPARE(run->view.board[3].light, -1);
    QVERIFY(!run->ticks.active[3]);
    QCOMPARE(journalled().size(), 1);
    // The operator's time stop takes it from there.
    run->control.BitBtnTimeStopClick(3);
    QTRY_VERIFY(run->settled());
    QVERIFY(journalled().isEmpty());
}

void TestJournalKeeper::journalFollowsEveryChange()
{
    using Phase = JournalEntry::Phase;
    auto run = startRun(m_listed);
    QVERIFY(!QFile::exists(m_journalPath));
    run->control.BitBtnOpenClick(0);
    // Not booked until the station confirms it.
    QCOMPARE(journalled(),
             QList<JournalEntry>({{0, PC1, 14, 60, false, Phase::Opening, m_clock.now()}}));
    QTRY_VERIFY(run->settled());
    QCOMPARE(journalled()[0].phase, Phase::Running);
    m_clock.advanceSecs(1);
    run->tick(0);
    QCOMPARE(journalled(),
             QList<JournalEntry>({{0, PC1, 14, 59, false, Phase::Running, m_clock.now()}}));
    run->control.BitBtnOpenClick(2);
    QCOMPARE(journalled().size(), 2);
    // The time stop leaves the slot, and the station owes its "0" until it answers.
    run->control.BitBtnTimeStopClick(0);
    QCOMPARE(journalled().size(), 1);
    QCOMPARE(journalled()[0].slot, 2);
    QCOMPARE(owed(), QList<PendingClose>({{PC1, PendingClose::Kind::Stop}}));
    QTRY_VERIFY(run->settled());
    QVERIFY(owed().isEmpty());
    // Bad input changes nothing, the journal included.
    run->view.board[1].minutesBox = QStringLiteral("abc");
    run->control.BitBtnOpenClick(1);
    QCOMPARE(journalled().size(), 1);
    // The end-of-time tick takes the block out, and its "0" is owed until written.
    run->view.board[2].minutesBox = QStringLiteral("1");
    run->control.BitBtnOpenClick(2);
    run->tick(2, 60);
    QCOMPARE(journalled()[0].seconds, 0);
    QVERIFY(journalled()[0].wrap);
    run->tick(2);
    QVERIFY(journalled().isEmpty());
    QCOMPARE(owed(), QList<PendingClose>({{PC3, PendingClose::Kind::End}}));
    QTRY_VERIFY(run->settled());
    QVERIFY(owed().isEmpty());
}

void TestJournalKeeper::journalThatCannotBeSavedIsToldOnce()
{
    m_journalPath = m_dir->filePath(QStringLiteral("no such folder/RunningBlocks.inf"));
    auto run = startRun(m_listed);
    run->control.BitBtnOpenClick(0);
    run->tick(0, 3);
    QTRY_COMPARE(run->messages.errors().size(), 1);
    QVERIFY(run->messages.errors()[0].contains(QStringLiteral("RunningBlocks.inf")));
    // The block itself goes on: the station was opened and is ticked.
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).mid(5, 3), texts({"1", "57", "14"}));
    run->tick(0);
    QCoreApplication::processEvents();
    QCOMPARE(run->messages.errors().size(), 1);
}

void TestJournalKeeper::killedWhileTheEndWaitsForItsStation()
{
    auto run = startRun(m_listed);
    run->view.board[0].minutesBox = QStringLiteral("1");
    run->control.BitBtnOpenClick(0);
    run->tick(0, 60);
    QTRY_VERIFY(run->settled());
    QCOMPARE(run->booking.rows.size(), 1);
    // The end of time goes out to a station that does not answer, and the
    // server is killed before it does.
    m_share->hold(PC1);
    run->tick(0);
    QTRY_COMPARE(m_share->waiting(PC1), 1);
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("1"));
    run.reset();
    QVERIFY(journalled().isEmpty());
    QCOMPARE(owed(), QList<PendingClose>({{PC1, PendingClose::Kind::End}}));

    // The next start writes the end and tells the operator; nothing is booked again.
    m_share->dropWaiting();
    run = startRun({});
    QSignalSpy ended(&run->keeper, &JournalKeeper::endWritten);
    run->resume(m_listed);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended[0], QVariantList({-1, true}));
    QCOMPARE(fileLines(PC1).mid(5, 3), texts({"0", "--", "--"}));
    QVERIFY(owed().isEmpty());
    QTRY_COMPARE(run->messages.said().size(), 1);
    QVERIFY(run->messages.said()[0].contains(QStringLiteral("لم يتأكد إنهاء وقت الجهاز PC1")));
    QVERIFY(run->booking.rows.isEmpty());
}

void TestJournalKeeper::killedBeforeAnOpeningWasAnswered_data()
{
    QTest::addColumn<bool>("reachedStation");
    QTest::newRow("the open flag never reached the station") << false;
    QTest::newRow("the station was opened, the answer never handled") << true;
}

void TestJournalKeeper::killedBeforeAnOpeningWasAnswered()
{
    QFETCH(bool, reachedStation);
    auto run = startRun(m_listed);
    if (!reachedStation)
        m_share->hold(PC2, HeldShare::Call::Write);
    run->control.BitBtnOpenClick(1);
    QCOMPARE(journalled()[0].phase, JournalEntry::Phase::Opening);
    // Killed without handling the answer: this thread runs no event meanwhile.
    for (int k = 0; k < 2000 && (reachedStation ? fileLines(PC2)[5] != QStringLiteral("1")
                                                : m_share->waiting(PC2) != 1);
         ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    QCOMPARE(fileLines(PC2)[5], reachedStation ? QStringLiteral("1") : QStringLiteral("0"));
    run.reset();
    m_share->dropWaiting(); // a killed server's save never lands

    // Never booked, so whatever it did is undone at the next start, and told.
    m_clock.advanceSecs(20);
    run = startRun({});
    run->resume(m_listed);
    QVERIFY(!run->ticks.active[1]);
    QTRY_VERIFY(owed().isEmpty());
    QCOMPARE(fileLines(PC2)[5], QStringLiteral("0"));
    QVERIFY(journalled().isEmpty());
    QTRY_COMPARE(run->messages.said().size(), 1);
    QVERIFY(run->messages.said()[0].contains(QStringLiteral("لم يتأكد فتح الجهاز PC2")));
    QVERIFY(run->booking.rows.isEmpty());
}

void TestJournalKeeper::endNeverConfirmedIsTriedAtEveryStart()
{
    auto run = startRun(m_listed);
    run->control.BitBtnOpenClick(2);
    run->tick(2, 3);
    QTRY_VERIFY(run->settled());
    // The station is switched off; the time stop cannot reach it.
    const QString folder = setup::stationLocalPath(m_dir->path(), PC3, win::clientFolder);
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
    run->control.BitBtnTimeStopClick(2);
    QTRY_VERIFY(run->settled());
    QCOMPARE(run->messages.said(), QStringList{connectionFailureText});
    run.reset();

    // Still off at the next start: tried, told, kept.
    run = startRun({});
    QSignalSpy ended(&run->keeper, &JournalKeeper::endWritten);
    run->resume(m_listed);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended[0], QVariantList({-1, false}));
    QCOMPARE(owed(), QList<PendingClose>({{PC3, PendingClose::Kind::Stop}}));
    QTRY_COMPARE(run->messages.said().size(), 1);
    run.reset();

    // Back at the start after that: written, told once more, and settled.
    QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    run = startRun({});
    ended.clear();
    QSignalSpy endedAgain(&run->keeper, &JournalKeeper::endWritten);
    run->resume(m_listed);
    QTRY_COMPARE(endedAgain.size(), 1);
    QCOMPARE(endedAgain[0], QVariantList({-1, true}));
    QCOMPARE(fileLines(PC3).mid(5, 3), texts({"0", "57", "14"}));
    QVERIFY(owed().isEmpty());
    QTRY_COMPARE(run->messages.said().size(), 1);
    QCOMPARE(run->booking.rows.size(), 0);
}

void TestJournalKeeper::stopOwedWhileAnEarlierOpeningIsSettled()
{
    // An earlier run left an opening of PC1 with no known outcome, and PC1
    // is away: reading it back fails, the "0" stays owed.
    const QList<PendingClose> openingOwed{{PC1, PendingClose::Kind::Opening}};
    {
        BlockJournal earlier(m_journalPath, BlockJournal::windowsPath(), m_clock);
        earlier.takeClosesFrom([&] { return openingOwed; });
        QVERIFY(earlier.replaceAll({}));
    }
    const QString folder = setup::stationLocalPath(m_dir->path(), PC1, win::clientFolder);
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
    auto run = startRun(m_listed);
    run->resume(m_listed);
    QTRY_VERIFY(run->settled());
    QCOMPARE(owed(), openingOwed);

    // PC1 is back. A new opening waits for it, and the operator stops the
    // block before its answer: the close owed is the stop's now.
    QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
    m_share->hold(PC1, HeldShare::Call::Write);
    run->control.BitBtnOpenClick(0);
    QTRY_COMPARE(m_share->waiting(PC1), 1);
    run->control.BitBtnTimeStopClick(0);
    const QList<PendingClose> stopOwed{{PC1, PendingClose::Kind::Stop}};
    QCOMPARE(owed(), stopOwed);

    // The opening's answer settles the earlier opening, not the stop: its
    // "0" is still on its way, and a server killed now must write it at the
    // next start.
    std::optional<QList<PendingClose>> atAnswer;
    connect(&run->control.dues(), &StationDues::openingSettled, this, [&](const QString& station) {
        if (station == PC1 && !atAnswer)
            atAnswer = owed();
    });
    m_share->releaseAll();
    QTRY_VERIFY(atAnswer.has_value());
    QCOMPARE(*atAnswer, stopOwed);
    // Once the stop is answered nothing is owed, and the station is closed.
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1)[5], QStringLiteral("0"));
    QVERIFY(owed().isEmpty());
}

QTEST_GUILESS_MAIN(TestJournalKeeper)
#include "TestJournalKeeper.moc"
