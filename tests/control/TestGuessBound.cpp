/*
 * Feeds GuessBound made-up times, so no test really waits. A table drives one test, which reports
 * wrong numbers for a single station and compares the wait each returns; another test checks that
 * two stations are counted apart.
 */
#include "GuessBound.h"

#include <QTest>

using namespace quendrix;

Q_DECLARE_METATYPE(QList<qint64>)

// The wait each wrong number starts, for wrong numbers at the given seconds.
class TestGuessBound : public QObject {
    Q_OBJECT
private slots:
    void waits_data();
    void waits();
    void rightNumberClearsOneStationOnly();
};

void TestGuessBound::waits_data()
{
    QTest::addColumn<QList<qint64>>("atSeconds");
    QTest::addColumn<QList<qint64>>("waitSeconds");
    QTest::newRow("four free") << QList<qint64>{0, 1, 2, 3} << QList<qint64>{0, 0, 0, 0};
    QTest::newRow("the fifth waits, then doubling") << QList<qint64>{0, 1, 2, 3, 4, 40, 110, 240}
                                                    << QList<qint64>{0, 0, 0, 0, 30, 60, 120, 240};
    // Never more than four inside any ten minutes.
    QTest::newRow("spread out") << QList<qint64>{0, 160, 320, 480, 640, 800, 960}
                                << QList<qint64>{0, 0, 0, 0, 0, 0, 0};
    // At 605 the latest earlier one, at 4, is 601 seconds old, so four are free again.
    QTest::newRow("window passed") << QList<qint64>{0, 1, 2, 3, 4, 605, 606, 607, 608}
                                   << QList<qint64>{0, 0, 0, 0, 30, 0, 0, 0, 0};
    // All twelve fall within ten minutes. The wait doubles from 30 to 1920 at the eleventh; the
    // twelfth would be 3840 and is cut to 3600. Those at 540 to 580 come during the wait begun at
    // 458 and still count.
    QTest::newRow("an hour at most")
        << QList<qint64>{0, 1, 2, 3, 4, 35, 96, 217, 458, 540, 560, 580}
        << QList<qint64>{0, 0, 0, 0, 30, 60, 120, 240, 480, 960, 1920, 3600};
}

void TestGuessBound::waits()
{
    QFETCH(QList<qint64>, atSeconds);
    QFETCH(QList<qint64>, waitSeconds);
    GuessBound bound;
    const QString pc = QStringLiteral("PC1");
    QList<qint64> got;
    for (qint64 at : atSeconds)
        got << bound.wrong(pc, at * 1000) / 1000;
    QCOMPARE(got, waitSeconds);
    const qint64 last = atSeconds.last() * 1000;
    QCOMPARE(bound.waitMs(pc, last), waitSeconds.last() * 1000);
    // The wait is already over on the exact millisecond it ends.
    QCOMPARE(bound.waitMs(pc, last + waitSeconds.last() * 1000), 0);
}

void TestGuessBound::rightNumberClearsOneStationOnly()
{
    GuessBound bound;
    const QString a = QStringLiteral("PC1");
    const QString b = QStringLiteral("PC2");
    // Here k is in milliseconds: the fifth, at 4, starts 30 seconds, so both still wait at 10.
    for (int k = 0; k < 5; ++k) {
        bound.wrong(a, k);
        bound.wrong(b, k);
    }
    QCOMPARE(bound.waiting(10), (QList<QString>{a, b}));
    bound.right(a);
    QCOMPARE(bound.waitMs(a, 10), 0);
    QCOMPARE(bound.waiting(10), QList<QString>{b});
    // Cleared whole: the next wrong number is a first one again.
    QCOMPARE(bound.wrong(a, 20), 0);
}

QTEST_GUILESS_MAIN(TestGuessBound)
#include "TestGuessBound.moc"
