#include "CommandFile.h"
#include "CommandProtocol.h"
#include "LineBuffer.h"
#include "OwedCloses.h"
#include "SetupTree.h"
#include "Share.h"
#include "StationDues.h"
#include "StationPool.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace quendrix;
using Hold = StationDues::Hold;

Q_DECLARE_METATYPE(StationDues::Hold)

// What the server holds on a station after a run of sends and answers, and
// whether an unknown opening at the end is undone. Every step concerns PC1;
// slot 0 lists it.
namespace {
const QString pc1 = QStringLiteral("PC1");

void apply(StationDues& dues, const QByteArray& step)
{
    if (step == "send")
        dues.openingSent(0, pc1);
    else if (step == "opened")
        dues.openingAnswered(0, pc1, IoResult::success(), true);
    else if (step == "openedStale") // the answer about an earlier block of the slot
        dues.openingAnswered(0, pc1, IoResult::success(), false);
    else if (step == "unknown")
        dues.openingAnswered(0, pc1, IoResult::unknownOutcome(noAnswerText()), true);
    else if (step == "end")
        dues.blockClosed(0, pc1, PendingClose::Kind::End);
    else if (step == "stop")
        dues.blockClosed(0, pc1, PendingClose::Kind::Stop);
    else if (step == "notOpened")
        dues.openingAnswered(0, pc1, IoResult::failure(QStringLiteral("refused")), true);
    else if (step == "closed")
        dues.closeAnswered(pc1, true, true);
    else if (step == "closedStale")
        dues.closeAnswered(pc1, true, false);
    else if (step == "closeUnanswered")
        dues.closeAnswered(pc1, false, true);
    else if (step == "resumed")
        dues.resumed(0, pc1);
    else if (step == "heldFrozen")
        dues.holdOpen(0, pc1);
    else
        QFAIL(("unknown step " + step).constData());
}

// The answer "unknown" to an opening of PC1 from slot; the verdict it gave.
StationDues::OpeningVerdict answerUnknown(StationDues& dues, int slot, bool current)
{
    StationDues::OpeningVerdict given;
    dues.openingAnswered(slot, pc1, IoResult::unknownOutcome(noAnswerText()), current,
                         [&](const StationDues::OpeningVerdict& verdict) { given = verdict; });
    return given;
}
} // namespace

class TestStationDues : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void holdAfterSteps_data();
    void holdAfterSteps();
    void undoingEndsOnceAndTellsOnlyAnOpenStation_data();
    void undoingEndsOnceAndTellsOnlyAnOpenStation();
    void closesOwedAfterSteps_data();
    void closesOwedAfterSteps();
    void closesOwedThroughTheAnswers_data();
    void closesOwedThroughTheAnswers();
    void unknownOpeningIsReadBackUnlessHeld_data();
    void unknownOpeningIsReadBackUnlessHeld();

private:
    QString flagOf(const QString& station) const;

    // PC1's station folder on a local share; nothing is read or written
    // there unless an unknown opening is undone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<Share> m_share;
    std::unique_ptr<StationPool> m_pool;
};

void TestStationDues::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QCOMPARE(setup::createStationFolder(m_dir->path(), pc1).error(), QString());
    m_share = std::make_shared<LocalShare>(m_dir->path());
    // A retry every half second.
    m_pool = std::make_unique<StationPool>(m_share, 1000);
}

void TestStationDues::cleanup()
{
    m_pool.reset();
    m_dir.reset();
}

QString TestStationDues::flagOf(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_dir->path(), station, win::commandFile));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing>");
    return LineBuffer(f.readAll()).lines().value(command::openFlagLine);
}

void TestStationDues::holdAfterSteps_data()
{
    QTest::addColumn<QByteArray>("steps"); // one word a step
    QTest::addColumn<Hold>("hold");
    QTest::addColumn<bool>("undoUnknown"); // an unknown opening now is read back and lowered

    QTest::newRow("nothing sent") << QByteArray("") << Hold::Free << true;
    QTest::newRow("opening on its way") << QByteArray("send") << Hold::Pending << true;
    // Two openings of one station: the first answer leaves the second pending.
    QTest::newRow("one of two answered")
        << QByteArray("send send opened") << Hold::Pending << false;
    QTest::newRow("both answered")
        << QByteArray("send send opened notOpened") << Hold::Held << false;
    QTest::newRow("confirmed") << QByteArray("send opened") << Hold::Held << false;
    QTest::newRow("certainly not opened") << QByteArray("send notOpened") << Hold::Free << true;
    QTest::newRow("confirmed, then closed")
        << QByteArray("send opened closed") << Hold::Free << true;
    // The server wants it closed whatever the station said.
    QTest::newRow("confirmed, close unanswered")
        << QByteArray("send opened closeUnanswered") << Hold::Free << true;
    QTest::newRow("resumed from the journal") << QByteArray("resumed") << Hold::Held << false;
    QTest::newRow("frozen from the journal") << QByteArray("heldFrozen") << Hold::Held << false;
    QTest::newRow("resumed, then ended") << QByteArray("resumed closed") << Hold::Free << true;
    QTest::newRow("closed, then opened again")
        << QByteArray("send opened closed send opened") << Hold::Held << false;
}

void TestStationDues::holdAfterSteps()
{
    QFETCH(QByteArray, steps);
    QFETCH(Hold, hold);
    QFETCH(bool, undoUnknown);
    StationDues dues(*m_pool);
    for (const QByteArray& step : steps.split(' '))
        if (!step.isEmpty())
            apply(dues, step);
    QCOMPARE(dues.holdOf(pc1), hold);
    QCOMPARE(answerUnknown(dues, 0, true).closing, undoUnknown);
    // The reading back that settles it ends slot 0's undoing, if there is one.
    const auto listsPc1 = [](int) { return pc1; };
    QCOMPARE(dues.undone(pc1, false, listsPc1).resolved,
             undoUnknown ? QList<int>{0} : QList<int>{});
}

void TestStationDues::undoingEndsOnceAndTellsOnlyAnOpenStation_data()
{
    QTest::addColumn<bool>("current"); // the unknown answer concerns the slot's newest block
    QTest::addColumn<bool>("wasOpen");
    QTest::addColumn<bool>("closedMeanwhile"); // a confirmed "0" came before the reading
    QTest::addColumn<QList<int>>("resolved");
    QTest::addColumn<bool>("tell");

    QTest::newRow("found open") << true << true << false << QList<int>{0} << true;
    QTest::newRow("found closed") << true << false << false << QList<int>{0} << false;
    QTest::newRow("an earlier block's opening") << false << true << false << QList<int>{} << true;
    // A time stop's confirmed "0" already closed it: nothing to tell.
    QTest::newRow("closed by a time stop meanwhile")
        << true << true << true << QList<int>{0} << false;
}

void TestStationDues::undoingEndsOnceAndTellsOnlyAnOpenStation()
{
    QFETCH(bool, current);
    QFETCH(bool, wasOpen);
    QFETCH(bool, closedMeanwhile);
    QFETCH(QList<int>, resolved);
    QFETCH(bool, tell);
    StationDues dues(*m_pool);
    // Slot 0 and slot 3 list PC1; slot 5 lists another station.
    const auto nameOf = [](int slot) {
        return slot == 0 || slot == 3 ? pc1 : QStringLiteral("PC%1").arg(slot);
    };
    dues.openingSent(0, pc1);
    QVERIFY(answerUnknown(dues, 0, current).closing);
    if (closedMeanwhile)
        dues.closeAnswered(pc1, true, true);
    const StationDues::Undone first = dues.undone(pc1, wasOpen, nameOf);
    QCOMPARE(first.resolved, resolved);
    QCOMPARE(first.tellOperator, tell);
    // A second reading of the same station ends nothing and tells nothing.
    const StationDues::Undone second = dues.undone(pc1, true, nameOf);
    QCOMPARE(second.resolved, QList<int>{});
    QVERIFY(!second.tellOperator);
}

// Closes owed after a run of steps: "owe:KIND:STATION", "settle:STATION" or
// "settleOpening:STATION"; changed lists what each step answered (1 changed).
void TestStationDues::closesOwedAfterSteps_data()
{
    using Kind = PendingClose::Kind;
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QByteArray>("changed");
    QTest::addColumn<QList<PendingClose>>("owed");

    const QString pc2 = QStringLiteral("PC2");
    QTest::newRow("one of each station")
        << QByteArray("owe:end:PC1 owe:opening:PC2") << QByteArray("11")
        << QList<PendingClose>{{pc1, Kind::End}, {pc2, Kind::Opening}};
    // One close per station, the one that writes the most: an end keeps its
    // "--" when an undone opening or a stop comes after it.
    QTest::newRow("end, then opening") << QByteArray("owe:end:PC1 owe:opening:PC1")
                                       << QByteArray("10") << QList<PendingClose>{{pc1, Kind::End}};
    QTest::newRow("opening, then stop, then end")
        << QByteArray("owe:opening:PC1 owe:stop:PC1 owe:end:PC1") << QByteArray("111")
        << QList<PendingClose>{{pc1, Kind::End}};
    QTest::newRow("stop, then opening")
        << QByteArray("owe:stop:PC1 owe:opening:PC1") << QByteArray("10")
        << QList<PendingClose>{{pc1, Kind::Stop}};
    QTest::newRow("settled") << QByteArray("owe:end:PC1 owe:stop:PC2 settle:PC1 settle:PC1")
                             << QByteArray("1110") << QList<PendingClose>{{pc2, Kind::Stop}};
    // Reading back an unknown opening settles a close owed for it alone, not
    // a stop merged into it.
    QTest::newRow("opening settled by its reading")
        << QByteArray("owe:opening:PC1 owe:opening:PC2 settleOpening:PC1") << QByteArray("111")
        << QList<PendingClose>{{pc2, Kind::Opening}};
    QTest::newRow("stop merged into an opening")
        << QByteArray("owe:opening:PC1 owe:stop:PC1 settleOpening:PC1") << QByteArray("110")
        << QList<PendingClose>{{pc1, Kind::Stop}};
    QTest::newRow("end merged into an opening")
        << QByteArray("owe:opening:PC1 owe:end:PC1 settleOpening:PC1 settle:PC1")
        << QByteArray("1101") << QList<PendingClose>{};
}

void TestStationDues::closesOwedAfterSteps()
{
    QFETCH(QByteArray, steps);
    QFETCH(QByteArray, changed);
    QFETCH(QList<PendingClose>, owed);
    const QStringList kinds{QStringLiteral("opening"), QStringLiteral("stop"),
                            QStringLiteral("end")};
    OwedCloses closes;
    QByteArray answered;
    for (const QByteArray& step : steps.split(' ')) {
        const QStringList f = QString::fromLatin1(step).split(QLatin1Char(':'));
        bool didChange = false;
        if (f.first() == QLatin1String("owe") && f.size() == 3 && kinds.contains(f[1]))
            didChange = closes.owe({f[2], PendingClose::Kind(kinds.indexOf(f[1]))});
        else if (f.first() == QLatin1String("settle") && f.size() == 2)
            didChange = closes.settle(f[1]);
        else if (f.first() == QLatin1String("settleOpening") && f.size() == 2)
            didChange = closes.settleOpening(f[1]);
        else
            QFAIL(("unknown step " + step).constData());
        answered += didChange ? '1' : '0';
    }
    QCOMPARE(closes.list(), owed);
    QCOMPARE(answered, changed);
    // Taken up again at start, the same closes are owed.
    StationDues next(*m_pool);
    QSignalSpy changedSpy(&next, &StationDues::closesChanged);
    next.takeUp(owed + owed);
    QCOMPARE(next.closes(), owed);
    QCOMPARE(changedSpy.size(), owed.isEmpty() ? 0 : 1);
}

// What slot 0's blocks of PC1 owe after what was sent and answered: a "0"
// is owed by a block that may have raised the flag, until it is confirmed
// for the slot's newest block.
void TestStationDues::closesOwedThroughTheAnswers_data()
{
    using Kind = PendingClose::Kind;
    QTest::addColumn<QByteArray>("steps");
    QTest::addColumn<QList<PendingClose>>("owed");

    QTest::newRow("ended") << QByteArray("send opened end")
                           << QList<PendingClose>{{pc1, Kind::End}};
    QTest::newRow("ended and confirmed")
        << QByteArray("send opened end closed") << QList<PendingClose>{};
    QTest::newRow("stopped, the close never confirmed")
        << QByteArray("send opened stop closeUnanswered") << QList<PendingClose>{{pc1, Kind::Stop}};
    // A "0" confirmed for an earlier block leaves what the newest owes.
    QTest::newRow("confirmed for an earlier block")
        << QByteArray("send opened stop closedStale") << QList<PendingClose>{{pc1, Kind::Stop}};
    // The opening confirmed after the stop: the stop's "0" is still queued.
    QTest::newRow("stopped before the opening's answer")
        << QByteArray("send stop opened") << QList<PendingClose>{{pc1, Kind::Stop}};
    QTest::newRow("an earlier block's opening confirmed")
        << QByteArray("send opened stop openedStale") << QList<PendingClose>{{pc1, Kind::Stop}};
    QTest::newRow("a new block confirmed over a stop owed")
        << QByteArray("send opened stop send opened") << QList<PendingClose>{};
    QTest::newRow("a stop with no block") << QByteArray("stop") << QList<PendingClose>{};
    QTest::newRow("stopped twice")
        << QByteArray("send opened stop closed stop") << QList<PendingClose>{};
    // Being undone, the block owes nothing of its own: its opening's close stays.
    QTest::newRow("unknown opening, then stopped")
        << QByteArray("send unknown stop") << QList<PendingClose>{{pc1, Kind::Opening}};
    QTest::newRow("resumed, then ended")
        << QByteArray("resumed end") << QList<PendingClose>{{pc1, Kind::End}};
    QTest::newRow("frozen, then stopped")
        << QByteArray("heldFrozen stop") << QList<PendingClose>{{pc1, Kind::Stop}};
}

void TestStationDues::closesOwedThroughTheAnswers()
{
    QFETCH(QByteArray, steps);
    QFETCH(QList<PendingClose>, owed);
    StationDues dues(*m_pool);
    for (const QByteArray& step : steps.split(' '))
        apply(dues, step);
    QCOMPARE(dues.closes(), owed);
}

// An unknown opening of PC1 is undone: its flag is read back and lowered,
// unless the server itself holds PC1 open (a booked block) or an opening is
// on its way (its answer decides). before: steps ahead of the undoing;
// after: steps once it started.
void TestStationDues::unknownOpeningIsReadBackUnlessHeld_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("flagUp");  // PC1's line 5 reads "1" when the undoing starts
    QTest::addColumn<QString>("flag"); // line 5 once nothing is owed any more
    QTest::addColumn<int>("wasOpen");  // resolved's wasOpen, -1: not resolved

    QTest::newRow("found open") << QByteArray("") << QByteArray("") << true << "0" << 1;
    QTest::newRow("found closed") << QByteArray("") << QByteArray("") << false << "0" << 0;
    // A booked block keeps it open: lowering it would end time that was paid.
    QTest::newRow("held by a resumed block")
        << QByteArray("resumed") << QByteArray("") << true << "1" << -1;
    QTest::newRow("held frozen") << QByteArray("heldFrozen") << QByteArray("") << true << "1" << -1;
    QTest::newRow("an opening confirmed meanwhile")
        << QByteArray("send") << QByteArray("opened") << true << "1" << -1;
    // Certainly not opened: the next retry reads it back.
    QTest::newRow("an opening failed meanwhile")
        << QByteArray("send") << QByteArray("notOpened") << true << "0" << 1;
}

void TestStationDues::unknownOpeningIsReadBackUnlessHeld()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QFETCH(bool, flagUp);
    QFETCH(QString, flag);
    QFETCH(int, wasOpen);
    if (flagUp)
        QVERIFY(CommandFile::run(*m_share, pc1, command::openStation()).ok());
    QCOMPARE(flagOf(pc1), flagUp ? QStringLiteral("1") : QStringLiteral("0"));

    StationDues dues(*m_pool);
    QSignalSpy settled(&dues, &StationDues::openingSettled);
    QSignalSpy resolved(&dues, &StationDues::resolved);
    for (const QByteArray& step : before.split(' '))
        if (!step.isEmpty())
            apply(dues, step);
    dues.undoOpening(pc1);
    for (const QByteArray& step : after.split(' '))
        if (!step.isEmpty())
            apply(dues, step);
    QVERIFY(settled.size() == 1 || settled.wait(10000));
    QCOMPARE(settled.size(), 1);
    // Only the opening's own close was owed, and it is settled: nothing is
    // left to undo.
    QCOMPARE(dues.closes(), QList<PendingClose>{});
    QCOMPARE(resolved.size(), wasOpen < 0 ? 0 : 1);
    if (wasOpen >= 0)
        QCOMPARE(resolved.first(), QVariantList({pc1, wasOpen == 1}));
    // Anything still queued for PC1 has ended before the flag is read.
    auto done = std::make_shared<bool>(false);
    m_pool->queue(pc1).submit([](Share&) { return IoResult::success(); },
                              [done](const IoResult&) { *done = true; });
    QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
    QCOMPARE(flagOf(pc1), flag);
}

QTEST_GUILESS_MAIN(TestStationDues)
#include "TestStationDues.moc"
