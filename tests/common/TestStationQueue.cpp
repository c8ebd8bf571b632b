#include "StationPool.h"
#include "support/BlockingShare.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;

namespace {
// A job that appends its tag to a shared log on the worker thread.
StationQueue::Job record(std::shared_ptr<QStringList> log, std::shared_ptr<std::mutex> m,
                         QString tag)
{
    return [=](Share& share) {
        share.read(QStringLiteral("\\\\PC1\\C\\x"));
        std::lock_guard lock(*m);
        log->append(tag);
        return IoResult::success(tag.toUtf8());
    };
}
} // namespace

class TestStationQueue : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderAndReplacesWaitingTicks();
    void silentStationTimesOutAndHoldsUpNoOther();
};

void TestStationQueue::runsInOrderAndReplacesWaitingTicks()
{
    QTemporaryDir dir;
    auto blocking = std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(dir.path()));
    StationPool pool(blocking, 5000);
    auto log = std::make_shared<QStringList>();
    auto m = std::make_shared<std::mutex>();
    QStringList outcomes;
    auto done = [&](QString tag) {
        return [&outcomes, tag](const IoResult& r) {
            outcomes << tag + QLatin1Char('=') + QString::number(int(r.status));
        };
    };

    // Hold the station so everything after the first request waits in the queue.
    blocking->block(QStringLiteral("PC1"));
    StationQueue& q = pool.queue(QStringLiteral("PC1"));
    q.submit(record(log, m, QStringLiteral("open")), done(QStringLiteral("open")));
    QTRY_COMPARE(blocking->callsWaiting(), 1);
    q.submit(record(log, m, QStringLiteral("tick1")), done(QStringLiteral("tick1")),
             QStringLiteral("tick"));
    q.submit(record(log, m, QStringLiteral("tick2")), done(QStringLiteral("tick2")),
             QStringLiteral("tick"));
    q.submit(record(log, m, QStringLiteral("order")), done(QStringLiteral("order")));
    q.submit(record(log, m, QStringLiteral("tick3")), done(QStringLiteral("tick3")),
             QStringLiteral("tick"));
    q.submit(record(log, m, QStringLiteral("tick4")), done(QStringLiteral("tick4")),
             QStringLiteral("tick"));
    // A waiting tick replaced by a newer one learns it at once.
    QCOMPARE(outcomes, (QStringList{QStringLiteral("tick1=3"), QStringLiteral("tick3=3")}));
    blocking->release();
    QTRY_COMPARE(q.pending(), 0);
    QCOMPARE(*log, (QStringList{QStringLiteral("open"), QStringLiteral("tick2"),
                                QStringLiteral("order"), QStringLiteral("tick4")}));
    QCOMPARE(outcomes.mid(2), (QStringList{QStringLiteral("open=0"), QStringLiteral("tick2=0"),
                                           QStringLiteral("order=0"), QStringLiteral("tick4=0")}));
}

void TestStationQueue::silentStationTimesOutAndHoldsUpNoOther()
{
    QTemporaryDir dir;
    auto blocking = std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(dir.path()));
    blocking->block(QStringLiteral("PC1"));
    StationPool pool(blocking, 300);
    IoResult dead, live;
    bool deadDone = false, liveDone = false;
    QElapsedTimer clock;
    clock.start();
    pool.queue(QStringLiteral("PC1"))
        .submit([](Share& s) { return s.read(QStringLiteral("\\\\PC1\\C\\x\\y")); },
                [&](const IoResult& r) { dead = r, deadDone = true; });
    pool.queue(QStringLiteral("PC2"))
        .submit([](Share& s) { return s.read(QStringLiteral("\\\\PC2\\C\\x\\y")); },
                [&](const IoResult& r) { live = r, liveDone = true; });
    QTRY_VERIFY(liveDone);
    QVERIFY(!deadDone); // the other station answered while PC1 still hangs
    QCOMPARE(live.status, IoResult::Status::Failed); // no such file: a real answer
    QTRY_VERIFY(deadDone);
    QCOMPARE(dead.status, IoResult::Status::TimedOut);
    QVERIFY(clock.elapsed() >= 300);
    blocking->release();
}

QTEST_GUILESS_MAIN(TestStationQueue)
#include "TestStationQueue.moc"
