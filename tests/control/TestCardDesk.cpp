/*
 * Redeems time cards at stations and checks that the card table, the journal, the countdown and
 * the station files agree afterwards, also when the counter dies halfway. CounterRun holds what
 * one counter keeps in memory, while the test object owns what outlives it: the folders, the card
 * table, the journal path and the clock. Destroying a run and calling startRun() again is
 * therefore a crash and a restart. redeem() claims the card and returns at once, usually with
 * Pending; whether the station was opened is known only after events have run, so tests wait for
 * settled() or for the answered signal.
 */
#include "BlockJournal.h"
#include "CardDesk.h"
#include "CardRedemption.h"
#include "JournalKeeper.h"
#include "Messages.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "StationPool.h"
#include "UsageKind.h"
#include "cards/CardTestSupport.h"
#include "support/Answered.h"
#include "support/HeldShare.h"
#include "support/ManualClock.h"

#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
const QString PC1 = u"PC1"_s;
const QString PC2 = u"PC2"_s;
const QString PC3 = u"PC3"_s;
// 1: 30 games minutes; 2: 2 internet minutes; 3: 30 games minutes.
const QString card30 = u"1AB123C2G"_s;
const QString card2 = u"2QZ9D1I"_s;
using AnswerKind = CardDesk::Answer::Kind;

// One run of the counter: everything it holds in memory. Dropping it
// without stopping anything is what a crash leaves: the journal, the card
// table and the station files.
struct CounterRun {
    CounterRun(std::shared_ptr<Share> share, const QString& journalPath, const DrivePaths& drive,
               const Clock& clock, const QStringList& listed)
        : pool(std::move(share), 30000)
        , control(view, ticks, pool, booking, messages)
        , journal(journalPath, BlockJournal::windowsPath(), clock)
        , keeper(journal, control, view, ticks, messages)
        , cards(drive, 0)
        , desk(control, view, cards, clock)
    {
        // Slots follow the order of the list, so PC1, PC2 and PC3 are slots 0, 1 and 2 in the
        // tests.
        for (int i = 0; i < listed.size(); ++i)
            view.board.at(i).name = listed.at(i);
        Q_ASSERT(cards.open().isEmpty());
    }
    void start(const QStringList& listed)
    {
        // The journal comes first: its plan says which blocks came back, and the desk needs that
        // to settle the cards an earlier run left in use.
        const ResumePlan plan =
            keeper.resumeAtStart(listed, [this](int slot, const QString& station) {
                view.board.at(slot).name = station;
            });
        desk.settleAtStart(plan);
    }
    void tick(int slot, int times = 1)
    {
        // This moves the countdown but not the clock. A test that needs both to pass, as in real
        // running, must advance the clock itself.
        for (int k = 0; k < times; ++k)
            control.TimerTimer(slot);
    }
    bool settled() { return answered(pool, view); }

    // Declaration order matters: members are built from top to bottom, and each of the later ones
    // takes references to those above it. Destruction runs the other way, so the desk goes first.
    FakeSlots view;
    ManualTicks ticks;
    FakeBooking booking;
    RecordedMessages messages;
    StationPool pool;
    SlotControl control;
    BlockJournal journal;
    JournalKeeper keeper;
    CardRedemption cards;
    CardDesk desk;
};
} // namespace

// A card typed at a station, on real station folders and a real card table,
// across runs of the counter that end without warning.
class TestCardDesk : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void cardOpensItsStationForItsMinutes();
    void oneCardOnTwoStations();
    void cardUsedUpEndsTheBlock();
    void stopEarlyThenTheRest();
    void ordersEndTheCardBlock_data();
    void ordersEndTheCardBlock();
    void customerLogOffEndsOnlyItsBlock_data();
    void customerLogOffEndsOnlyItsBlock();
    void counterKilledMidSession();
    void killedBeforeTheStationWasTold_data();
    void killedBeforeTheStationWasTold();
    void killedBetweenTheCardAndTheJournal();
    void unreachableStationLeavesTheCard();
    void wrongNumbersMakeTheStationWait();

private:
    std::unique_ptr<CounterRun> startRun();
    QStringList fileLines(const QString& station) const;
    // The table is read anew on each call, so a test sees what was really written. Numbers start
    // at 1 and follow the order of the rows inserted in init().
    CardRow card(int autoValue) const { return readCards(m_tree->cardFile()).at(autoValue - 1); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CardTree> m_tree;
    std::shared_ptr<HeldShare> m_share;
    ManualClock m_clock;
    QString m_journalPath;
    QStringList m_listed;
};

void TestCardDesk::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString& name : {PC1, PC2, PC3})
        QCOMPARE(setup::createStationFolder(m_dir->path(), name).error(), QString());
    // The wrapper lets a test hold a write to one station and later drop it; otherwise the calls
    // go to the real folders.
    m_share = std::make_shared<HeldShare>(std::make_shared<LocalShare>(m_dir->path()));
    m_clock.set(QDateTime(QDate(2026, 12, 17), QTime(1, 0), Qt::UTC));
    m_journalPath = m_dir->filePath(u"RunningBlocks.inf"_s);
    m_listed = QStringList{PC1, PC2, PC3};
    m_tree = std::make_unique<CardTree>();
    CardDatabase db;
    QCOMPARE(db.open(m_tree->drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
             QString());
    QSqlQuery q(db.db());
    QVERIFY(q.exec(
        u"INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, Kind) VALUES "
        "('1AB123C2G', 30, '%1', 30, 15, '%2'), ('2QZ9D1I', 15, '%1', 2, 7.5, '%3'),"
        "('3CD456E2G', 30, '%1', 30, 15, '%2')"_s.arg(
            unusedCardText, usageKindText(UsageKind::Games), usageKindText(UsageKind::Internet))));
}

void TestCardDesk::cleanup()
{
    // A call still held is let go before the folders it would work on are removed.
    m_share->releaseAll();
    m_tree.reset();
    m_dir.reset();
}

std::unique_ptr<CounterRun> TestCardDesk::startRun()
{
    // Share, journal, card table and clock are those of the run before, so the new run finds
    // exactly what that one left behind. The earlier run must be destroyed first, or two counters
    // would work on the same files.
    auto run =
        std::make_unique<CounterRun>(m_share, m_journalPath, m_tree->drive, m_clock, m_listed);
    run->start(m_listed);
    return run;
}

QStringList TestCardDesk::fileLines(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_dir->path(), station, win::commandFile));
    if (!f.open(QIODevice::ReadOnly))
        return {u"<missing>"_s};
    return LineBuffer(f.readAll()).lines();
}

void TestCardDesk::cardOpensItsStationForItsMinutes()
{
    auto run = startRun();
    // The spies are attached before the card is redeemed, so that no signal can be missed.
    QSignalSpy answers(&run->desk, &CardDesk::answered);
    QSignalSpy used(&run->desk, &CardDesk::cardUsed);
    const CardDesk::Answer a = run->desk.redeem(PC2, card30);
    QCOMPARE(a.kind, AnswerKind::Pending);
    QCOMPARE(a.minutes, 30);
    QTRY_VERIFY(run->settled());
    QCOMPARE(answers.size(), 1);
    QCOMPARE(answers.first().at(1).value<CardDesk::Answer>().kind, AnswerKind::Opened);
    QCOMPARE(used.size(), 1);
    QCOMPARE(used.first().at(3).toInt(), 30);
    QCOMPARE(fileLines(PC2).at(5), u"1"_s);
    // Thirty minutes start as 29 minutes and 60 seconds.
    QCOMPARE(run->view.board[1].labelM, u"29"_s);
    QCOMPARE(run->desk.cardOn(1), 1);
    // Paid when sold: nothing booked.
    QVERIFY(run->booking.rows.isEmpty());
    // The claim is noted in two places, the card's row and the journal entry of slot 1. A restart
    // needs both to match the card to its block.
    QCOMPARE(card(1)["Used"].toString(), inUseCardText);
    QCOMPARE(run->journal.entry(1)->card, 1);
}

void TestCardDesk::oneCardOnTwoStations()
{
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    // No events have run since the first call, so the refusal shows that redeem() marks the card
    // as taken before it returns and not when the station answers.
    QCOMPARE(run->desk.redeem(PC3, card30).kind, AnswerKind::InUse);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(5), u"1"_s);
    QCOMPARE(fileLines(PC3).at(5), u"0"_s);
    QVERIFY(!run->control.countdown(2).running());
}

void TestCardDesk::cardUsedUpEndsTheBlock()
{
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card2).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    // Two minutes: the end-of-time tick is the 121st.
    run->tick(0, 120);
    QVERIFY(run->control.countdown(0).running());
    run->tick(0);
    // The clock has not moved in this test: the ticks alone used up the card.
    QCOMPARE(run->control.countdown(0).state(), Countdown::State::Ended);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(5), u"0"_s);
    QCOMPARE(card(2)["ReminTime"].toInt(), 0);
    QCOMPARE(card(2)["Used"].toString(), usedUpCardText);
    QCOMPARE(run->desk.redeem(PC1, card2).kind, AnswerKind::UsedUp);
}

void TestCardDesk::stopEarlyThenTheRest()
{
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    run->tick(0, 301); // 5 minutes and a second used: 24 whole minutes left
    run->control.BitBtnTimeStopClick(0);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(5), u"0"_s);
    // 1800 - 301 = 1499 seconds, which is 24 minutes and 59 seconds. Only whole minutes go back on
    // the card.
    QCOMPARE(card(1)["ReminTime"].toInt(), 24);
    QCOMPARE(card(1)["Used"].toString(), unusedCardText);
    // The rest, on another station.
    const CardDesk::Answer again = run->desk.redeem(PC3, card30);
    QCOMPARE(again.kind, AnswerKind::Pending);
    // The new block gets the minutes left on the card, not the 30 it was sold with.
    QCOMPARE(again.minutes, 24);
    QTRY_VERIFY(run->settled());
    QCOMPARE(run->view.board[2].labelM, u"23"_s);
}

void TestCardDesk::ordersEndTheCardBlock_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<bool>("ends");
    QTest::newRow("log off") << command::logOffLine << true;
    QTest::newRow("shut down") << command::shutDownLine << true;
    // Closing the station program leaves the customer's time running.
    QTest::newRow("close the program") << command::closeLine << false;
}

void TestCardDesk::ordersEndTheCardBlock()
{
    QFETCH(int, line);
    QFETCH(bool, ends);
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    run->tick(0, 120); // two minutes used: 28 left
    // The line number does double duty: it picks the button here and the line to look at in the
    // command file below.
    switch (line) {
    case command::logOffLine:
        run->control.BitBtnExitClick(0);
        break;
    case command::shutDownLine:
        run->control.BitBtnStopClick(0);
        break;
    default:
        run->control.BitBtnCloseClick(0);
    }
    // The end of the block may come some events after the click, so it is waited for before
    // settled() is asked. Where the block is to go on there is nothing to wait for and this passes
    // at once.
    QTRY_VERIFY(!ends || !run->control.countdown(0).running());
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(line), u"1"_s);
    QCOMPARE(fileLines(PC1).at(5), ends ? u"0"_s : u"1"_s);
    QCOMPARE(run->control.countdown(0).running(), !ends);
    // The row keeps its 30 minutes while the block runs; the rest is written when the block ends.
    // 1800 - 120 = 1680 seconds give 28.
    QCOMPARE(card(1)["ReminTime"].toInt(), ends ? 28 : 30);
    QCOMPARE(card(1)["Used"].toString(), ends ? unusedCardText : inUseCardText);
}

void TestCardDesk::customerLogOffEndsOnlyItsBlock_data()
{
    QTest::addColumn<QString>("station"); // whose request says its customer logged off
    QTest::addColumn<QString>("opening"); // the id of the request it says opened the block
    QTest::addColumn<bool>("restarted");  // the counter restarted in between
    QTest::addColumn<bool>("ends");
    QTest::newRow("its own block") << PC1 << u"a1"_s << false << true;
    QTest::newRow("its own block, after a restart") << PC1 << u"a1"_s << true << true;
    QTest::newRow("another station") << PC2 << u"a1"_s << false << false;
    QTest::newRow("a stale request of an earlier block") << PC1 << u"0b"_s << false << false;
    QTest::newRow("no opening named") << PC1 << QString() << false << false;
}

void TestCardDesk::customerLogOffEndsOnlyItsBlock()
{
    QFETCH(QString, station);
    QFETCH(QString, opening);
    QFETCH(bool, restarted);
    QFETCH(bool, ends);
    auto run = startRun();
    // The request id given here is what endByStation() must name later, together with the right
    // station, to end this block.
    QCOMPARE(run->desk.redeem(PC1, card30, u"a1"_s).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    run->tick(0, 120); // two minutes used: 28 left
    QTRY_VERIFY(run->settled());
    if (restarted) {
        // The old run must go before startRun() is called: a plain assignment would build the new
        // counter while the old one still lived.
        run.reset();
        run = startRun();
        QVERIFY(run->control.countdown(0).running());
    }
    // The result is the number of minutes put back on the card, or nothing if the station or the
    // opening does not match. After a restart the id can only have come from what was saved, as
    // the run that was given it is gone.
    const std::optional<int> back = run->desk.endByStation(station, opening);
    QCOMPARE(back, ends ? std::optional<int>(28) : std::nullopt);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(5), ends ? u"0"_s : u"1"_s);
    QCOMPARE(run->control.countdown(0).running(), !ends);
    QCOMPARE(card(1)["ReminTime"].toInt(), ends ? 28 : 30);
    QCOMPARE(card(1)["Used"].toString(), ends ? unusedCardText : inUseCardText);
    // The same request again gives nothing twice.
    QCOMPARE(run->desk.endByStation(station, opening), std::nullopt);
    QCOMPARE(card(1)["ReminTime"].toInt(), ends ? 28 : 30);
}

void TestCardDesk::counterKilledMidSession()
{
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    for (int k = 0; k < 125; ++k) {
        // Clock and countdown move together here, because the restart works out the time lost from
        // the clock.
        m_clock.advanceSecs(1);
        run->tick(0);
    }
    QTRY_VERIFY(run->settled());
    run.reset(); // killed
    m_clock.advanceSecs(30);
    run = startRun();
    QVERIFY(run->control.countdown(0).running());
    QCOMPARE(run->desk.cardOn(0), 1);
    QCOMPARE(card(1)["Used"].toString(), inUseCardText);
    // The restart does not write the time used so far to the card: the row stays at 30 until the
    // block ends.
    QCOMPARE(card(1)["ReminTime"].toInt(), 30);
    // 1800 - 125 - 30 seconds: 27 whole minutes, neither counted twice nor lost.
    run->control.BitBtnTimeStopClick(0);
    QTRY_VERIFY(run->settled());
    QCOMPARE(card(1)["ReminTime"].toInt(), 27);
    QCOMPARE(card(1)["Used"].toString(), unusedCardText);
}

void TestCardDesk::killedBeforeTheStationWasTold_data()
{
    // Whether the opening reached the journal before the counter died.
    QTest::addColumn<bool>("journalled");
    QTest::newRow("card taken, nothing else") << false;
    QTest::newRow("opening journalled, station not answered") << true;
}

void TestCardDesk::killedBeforeTheStationWasTold()
{
    QFETCH(bool, journalled);
    {
        auto run = startRun();
        if (journalled) {
            // The write to the station is held, so the run dies after the journal entry but before
            // the station has its order.
            m_share->hold(PC1, HeldShare::Call::Write);
            QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
            QCOMPARE(run->journal.entry(0)->phase, JournalEntry::Phase::Opening);
            QTRY_COMPARE(m_share->waiting(PC1), 1);
        } else {
            // The card is claimed directly, past the desk, so the table is the only place that
            // knows of it.
            QCOMPARE(run->cards.claim(card30, PC1, 0, m_clock.now()).outcome,
                     CardClaim::Outcome::Claimed);
        }
        QCOMPARE(card(1)["Used"].toString(), inUseCardText);
    }                       // killed
    m_share->dropWaiting(); // what the killed counter was writing never lands
    m_clock.advanceSecs(5);
    auto run = startRun();
    QTRY_VERIFY(run->settled());
    // In both cases the customer got no time, so the block must not come back and the card must be
    // whole again: all 30 minutes, no first use and no session left open.
    QVERIFY(!run->control.countdown(0).running());
    QCOMPARE(card(1)["Used"].toString(), unusedCardText);
    QCOMPARE(card(1)["ReminTime"].toInt(), 30);
    QVERIFY(card(1)["UseFirstTime"].toString().isEmpty());
    QVERIFY(run->cards.sessions()->isEmpty());
}

void TestCardDesk::killedBetweenTheCardAndTheJournal()
{
    auto run = startRun();
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    run->tick(0, 61);
    QTRY_VERIFY(run->settled());
    QFile journal(m_journalPath);
    QVERIFY(journal.open(QIODevice::ReadOnly));
    // These are the journal's bytes while the block still runs. They are put back later to make
    // the state of a counter that died after writing the card but before writing the journal.
    const QByteArray running = journal.readAll();
    journal.close();
    run->control.BitBtnTimeStopClick(0);
    // Read without running any events: the stop itself writes the card. 1800 - 61 = 1739 seconds,
    // so 28 whole minutes.
    QCOMPARE(card(1)["ReminTime"].toInt(), 28);
    QTRY_VERIFY(run->settled());
    run.reset();
    // The card was written; the journal still says the block runs.
    QVERIFY(journal.open(QIODevice::WriteOnly | QIODevice::Truncate));
    journal.write(running);
    journal.close();
    run = startRun();
    QTRY_VERIFY(run->settled());
    // The card's row decides over the journal. Resuming the block would give the customer the same
    // 28 minutes twice, once at the station and once on the card.
    QVERIFY(!run->control.countdown(0).running());
    QCOMPARE(fileLines(PC1).at(5), u"0"_s);
    QCOMPARE(card(1)["ReminTime"].toInt(), 28);
    QCOMPARE(card(1)["Used"].toString(), unusedCardText);
}

void TestCardDesk::unreachableStationLeavesTheCard()
{
    m_listed[1] = u"PC4"_s; // listed, no folder: the opening certainly fails
    auto run = startRun();
    QSignalSpy answers(&run->desk, &CardDesk::answered);
    // The failure is not known yet when redeem() returns, so the first answer is Pending here too
    // and the signal brings the real one.
    QCOMPARE(run->desk.redeem(u"PC4"_s, card30).kind, AnswerKind::Pending);
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.first().at(1).value<CardDesk::Answer>().kind, AnswerKind::Failed);
    QCOMPARE(card(1)["Used"].toString(), unusedCardText);
    QCOMPARE(card(1)["ReminTime"].toInt(), 30);
    QTRY_VERIFY(!run->control.countdown(1).running());
}

void TestCardDesk::wrongNumbersMakeTheStationWait()
{
    auto run = startRun();
    QSignalSpy refused(&run->desk, &CardDesk::cardRefused);
    // Five different wrong numbers, each answered as unknown; the fifth starts the wait for this
    // station.
    for (int k = 0; k < 5; ++k)
        QCOMPARE(run->desk.redeem(PC1, u"%1ZZ1Z2G"_s.arg(k + 1)).kind, AnswerKind::Unknown);
    // Even a good number is turned away during the wait, and the card is not claimed: it opens the
    // station at the end of this test.
    CardDesk::Answer a = run->desk.redeem(PC1, card30);
    QCOMPARE(a.kind, AnswerKind::Wait);
    QCOMPARE(a.seconds, 30);
    QCOMPARE(run->desk.guesses().waiting(m_clock.steadyMs()), QList<QString>{PC1});
    // Another station is not held up.
    QCOMPARE(run->desk.redeem(PC2, u"9ZZ1Z2G"_s).kind, AnswerKind::Unknown);
    m_clock.advanceSecs(30);
    // Characters outside plain digits and letters are answered like any other unknown number and
    // count as a wrong guess, so the next wait is doubled from 30 to 60 seconds.
    QCOMPARE(run->desk.redeem(PC1, u"\u0661\u0662\u0001"_s).kind, AnswerKind::Unknown);
    a = run->desk.redeem(PC1, card30);
    QCOMPARE(a.kind, AnswerKind::Wait);
    QCOMPARE(a.seconds, 60);
    // Five unknown numbers and one wait at PC1, one unknown number at PC2, then one more unknown
    // number and one more wait at PC1.
    QCOMPARE(refused.size(), 9); // every refusal is told
    m_clock.advanceSecs(60);
    // The wait is over once its full length has passed, not a second later, and the station is no
    // longer listed as waiting.
    QCOMPARE(run->desk.redeem(PC1, card30).kind, AnswerKind::Pending);
    QTRY_VERIFY(run->settled());
    QCOMPARE(fileLines(PC1).at(5), u"1"_s);
    QVERIFY(run->desk.guesses().waiting(m_clock.steadyMs()).isEmpty());
}

// There are no widgets in these tests, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TestCardDesk)
#include "TestCardDesk.moc"
