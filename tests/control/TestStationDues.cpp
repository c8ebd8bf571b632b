#include "StationDues.h"

#include <QTest>

using namespace quendrix;
using Hold = UnconfirmedOpens::Hold;

Q_DECLARE_METATYPE(UnconfirmedOpens::Hold)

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
        dues.openingAnswered(pc1, true);
    else if (step == "notOpened")
        dues.openingAnswered(pc1, false);
    else if (step == "closed")
        dues.closeAnswered(pc1, true);
    else if (step == "closeUnanswered")
        dues.closeAnswered(pc1, false);
    else if (step == "resumed")
        dues.resumed(0, pc1);
    else if (step == "heldFrozen")
        dues.holdOpen(pc1);
    else
        QFAIL(("unknown step " + step).constData());
}
} // namespace

class TestStationDues : public QObject {
    Q_OBJECT
private slots:
    void holdAfterSteps_data();
    void holdAfterSteps();
    void undoingEndsOnceAndTellsOnlyAnOpenStation_data();
    void undoingEndsOnceAndTellsOnlyAnOpenStation();
    void closesOwedAfterSteps_data();
    void closesOwedAfterSteps();
};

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
    StationDues dues;
    for (const QByteArray& step : steps.split(' '))
        if (!step.isEmpty())
            apply(dues, step);
    QCOMPARE(dues.holdOf(pc1), hold);
    QCOMPARE(dues.openingUnknown(0, pc1, true), undoUnknown);
    QCOMPARE(dues.undoing(0), undoUnknown);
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
    StationDues dues;
    // Slot 0 and slot 3 list PC1; slot 5 lists another station.
    const auto nameOf = [](int slot) {
        return slot == 0 || slot == 3 ? pc1 : QStringLiteral("PC%1").arg(slot);
    };
    dues.openingSent(0, pc1);
    dues.openingAnswered(pc1, false);
    QVERIFY(dues.openingUnknown(0, pc1, current));
    if (closedMeanwhile)
        dues.closeAnswered(pc1, true);
    const StationDues::Undone first = dues.undone(pc1, wasOpen, nameOf);
    QCOMPARE(first.resolved, resolved);
    QCOMPARE(first.tellOperator, tell);
    QVERIFY(!dues.undoing(0));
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
    StationDues dues;
    QByteArray answered;
    for (const QByteArray& step : steps.split(' ')) {
        const QStringList f = QString::fromLatin1(step).split(QLatin1Char(':'));
        bool didChange = false;
        if (f.first() == QLatin1String("owe") && f.size() == 3 && kinds.contains(f[1]))
            didChange = dues.owe({f[2], PendingClose::Kind(kinds.indexOf(f[1]))});
        else if (f.first() == QLatin1String("settle") && f.size() == 2)
            didChange = dues.settle(f[1]);
        else if (f.first() == QLatin1String("settleOpening") && f.size() == 2)
            didChange = dues.settleOpening(f[1]);
        else
            QFAIL(("unknown step " + step).constData());
        answered += didChange ? '1' : '0';
    }
    QCOMPARE(dues.closes(), owed);
    QCOMPARE(answered, changed);
    // Taken up again at start, the same closes are owed.
    StationDues next;
    next.setCloses(owed + owed);
    QCOMPARE(next.closes(), owed);
}

QTEST_GUILESS_MAIN(TestStationDues)
#include "TestStationDues.moc"
