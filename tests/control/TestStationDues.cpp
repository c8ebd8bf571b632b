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

QTEST_GUILESS_MAIN(TestStationDues)
#include "TestStationDues.moc"
