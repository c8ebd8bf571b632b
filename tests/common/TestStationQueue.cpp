/*
 * Checks how requests to stations are queued, bounded in time and answered. Jobs run on worker
 * threads against a Share, and their results come back to the test while it waits in the event
 * loop, so the tests submit, wait with QTRY macros and then compare. Shares that block, hold or
 * delay calls stand in for slow stations and must be released before a test ends. Data touched by
 * jobs is guarded by a mutex or atomic, while the result callbacks use plain locals.
 */
#include "StationPool.h"
#include "support/BlockingShare.h"
#include "support/HeldShare.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>

using namespace quendrix;

namespace {
// A job that appends its tag to a shared log on the worker thread.
StationQueue::Job record(std::shared_ptr<QStringList> log, std::shared_ptr<std::mutex> m,
                         QString tag)
{
    // Copies the shared pointers, so the log and the mutex live as long as the job, even if it
    // ends after the test has stopped looking.
    return [=](Share& share) {
        // This call is where a blocking or held share stops the job. Its result is dropped on
        // purpose: the file does not exist, and the job still succeeds once the call is over. The
        // tag is therefore logged only after the release.
        share.read(QStringLiteral("\\\\PC1\\C\\x"));
        std::lock_guard lock(*m);
        log->append(tag);
        return IoResult::success(tag.toUtf8());
    };
}

// A backend that ends its calls at the job's deadline (as the SMB one does by
// killing its worker): each call works for workMs, or stops at the deadline.
class DeadlineShare : public Share {
public:
    explicit DeadlineShare(int workMs)
        : m_workMs(workMs)
    {
    }
    // Tells the queue that a call ends by itself at the deadline, so the answer can wait for the
    // real end of the call.
    bool endsCallsAtDeadline() const override { return true; }
    IoResult read(const QString&) override
    {
        // Asked on the worker thread from inside the job, as the deadline belongs to the job now
        // running there.
        const auto deadline = currentJobDeadline();
        {
            std::lock_guard lock(m_mutex);
            deadlines.push_back(deadline);
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_workMs);
        // With 280 ms of work and a bound of 400 ms, a first call ends at 280. A second one would
        // end at 560, so it stops at 400.
        if (deadline && *deadline < end) {
            std::this_thread::sleep_until(*deadline);
            // Set before the return, so whoever gets the answer can tell that the call had already
            // stopped.
            returned = true;
            return IoResult::unknownOutcome(QStringLiteral("stopped at the deadline"));
        }
        std::this_thread::sleep_until(end);
        return IoResult::success("done");
    }
    // Reads and writes take the same time and meet the same deadline.
    IoResult write(const QString& path, const QByteArray&) override { return read(path); }

    std::mutex m_mutex;
    std::vector<std::optional<SteadyTime>> deadlines;
    std::atomic<bool> returned{false};

private:
    int m_workMs;
};

const QString unc1 = QStringLiteral("\\\\PC1\\C\\x");
} // namespace

class TestStationQueue : public QObject {
    Q_OBJECT
private slots:
    void runsInOrderAndReplacesWaitingTicks();
    void silentStationTimesOutAndHoldsUpNoOther();
    void withdrawnNeverRunsAndALateEndIsTold();
    void replacedTickNeverHidesAFailure();
    void backendThatEndsItsCallsAnswersOnceStopped();
    void drainWritesEndsStopsAndOrdersOnly();
    void stationFileThatCannotBeReadWhole_data();
    void stationFileThatCannotBeReadWhole();
    void jobThatThrowsFailsWithItsReason_data();
    void jobThatThrowsFailsWithItsReason();
};

// One request occupies the station while others pile up behind it. The outcomes show what was
// replaced and how each request ended, and the log shows what really ran and in which order.
void TestStationQueue::runsInOrderAndReplacesWaitingTicks()
{
    QTemporaryDir dir;
    auto blocking = std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(dir.path()));
    // The bound of five seconds is far longer than the hold below, so none of the waiting requests
    // should run into it.
    StationPool pool(blocking, 5000);
    auto log = std::make_shared<QStringList>();
    auto m = std::make_shared<std::mutex>();
    QStringList outcomes;
    // Notes the tag with the number of the status, as in open=0 for a success and tick1=3 for a
    // replaced request.
    auto done = [&](QString tag) {
        return [&outcomes, tag](const IoResult& r) {
            outcomes << tag + QLatin1Char('=') + QString::number(int(r.status));
        };
    };

    // Hold the station so everything after the first request waits in the queue.
    blocking->block(QStringLiteral("PC1"));
    StationQueue& q = pool.queue(QStringLiteral("PC1"));
    q.submit(record(log, m, QStringLiteral("open")), done(QStringLiteral("open")));
    // The first request must be inside its call before the others are submitted; until then it
    // would itself be waiting in the queue.
    QTRY_COMPARE(blocking->callsWaiting(), 1);
    // The third argument is the key: a newer request with the same key may take the place of one
    // still waiting.
    q.submit(record(log, m, QStringLiteral("tick1")), done(QStringLiteral("tick1")),
             QStringLiteral("tick"));
    q.submit(record(log, m, QStringLiteral("tick2")), done(QStringLiteral("tick2")),
             QStringLiteral("tick"));
    // Has no key, so it is not replaced, and it also separates the ticks around it: tick2 replaces
    // tick1 and tick4 replaces tick3, but tick3 leaves tick2 alone, because the order stands
    // between them.
    q.submit(record(log, m, QStringLiteral("order")), done(QStringLiteral("order")));
    q.submit(record(log, m, QStringLiteral("tick3")), done(QStringLiteral("tick3")),
             QStringLiteral("tick"));
    q.submit(record(log, m, QStringLiteral("tick4")), done(QStringLiteral("tick4")),
             QStringLiteral("tick"));
    // A waiting tick replaced by a newer one learns it at once.
    QCOMPARE(outcomes, (QStringList{QStringLiteral("tick1=3"), QStringLiteral("tick3=3")}));
    blocking->release();
    // Waiting here runs the event loop, through which the remaining results arrive.
    QTRY_COMPARE(q.pending(), 0);
    QCOMPARE(*log, (QStringList{QStringLiteral("open"), QStringLiteral("tick2"),
                                QStringLiteral("order"), QStringLiteral("tick4")}));
    // Skips the two replaced ticks already compared above.
    QCOMPARE(outcomes.mid(2), (QStringList{QStringLiteral("open=0"), QStringLiteral("tick2=0"),
                                           QStringLiteral("order=0"), QStringLiteral("tick4=0")}));
}

// Two stations share a pool with a bound of 300 ms. PC1 hangs in its call, and PC2 must be
// answered meanwhile, which works only if one station's call does not hold up another's.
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
    // The answer must not come early: the bound has to pass in full.
    QVERIFY(clock.elapsed() >= 300);
    // Lets the hanging call return before the pool goes out of scope.
    blocking->release();
}

// Follows two requests past their bounds, one stuck in its call and one still waiting. The first
// can end late and must then be told, while the second must not run at all once it has been
// reported as failed.
void TestStationQueue::withdrawnNeverRunsAndALateEndIsTold()
{
    QTemporaryDir dir;
    auto held = std::make_shared<test::HeldShare>(std::make_shared<LocalShare>(dir.path()));
    StationPool pool(held, 300);
    StationQueue& q = pool.queue(QStringLiteral("PC1"));
    QSignalSpy overran(&q, &StationQueue::overran);
    auto log = std::make_shared<QStringList>();
    auto m = std::make_shared<std::mutex>();
    QStringList outcomes;
    auto note = [&](const QString& tag) {
        return [&outcomes, tag](const IoResult& r) {
            outcomes << tag + QLatin1Char('=') + QString::number(int(r.status));
        };
    };
    held->hold(QStringLiteral("PC1"));
    // The fourth field is the callback for an end that comes after the bound has already been
    // reported. The last one marks a request that drain() has to see written.
    q.submit({record(log, m, QStringLiteral("running")),
              note(QStringLiteral("running")),
              {},
              note(QStringLiteral("running late")),
              false});
    // Makes sure that this request is the running one, as running and waiting requests are
    // reported differently.
    QTRY_COMPARE(held->waiting(QStringLiteral("PC1")), 1);
    q.submit(record(log, m, QStringLiteral("waiting")), note(QStringLiteral("waiting")));
    // The running one is reported unknown at its bound, the waiting one
    // withdrawn (failed) at its own; the station is told hung once.
    QTRY_COMPARE(q.pending(), 0);
    QCOMPARE(outcomes, (QStringList{QStringLiteral("running=2"), QStringLiteral("waiting=1")}));
    QCOMPARE(overran.size(), 1);
    // The running one's real end is told once it comes.
    held->releaseAll();
    QTRY_COMPARE(outcomes.size(), 3);
    QCOMPARE(outcomes, (QStringList{QStringLiteral("running=2"), QStringLiteral("waiting=1"),
                                    QStringLiteral("running late=0")}));
    // Whatever comes next runs; the withdrawn one never did.
    bool after = false;
    q.submit(record(log, m, QStringLiteral("after")), [&](const IoResult&) { after = true; });
    QTRY_VERIFY(after);
    // The tag of the stuck job is in the log because it did finish. The withdrawn one is missing,
    // although the queue took up work again.
    QCOMPARE(*log, (QStringList{QStringLiteral("running"), QStringLiteral("after")}));
}

// If each replacement started the wait anew, a tick every 50 ms would keep a bound of 200 ms from
// ever being reached, and a hanging station would go unnoticed. The wait must carry over from the
// tick that was replaced.
void TestStationQueue::replacedTickNeverHidesAFailure()
{
    QTemporaryDir dir;
    auto held = std::make_shared<test::HeldShare>(std::make_shared<LocalShare>(dir.path()));
    StationPool pool(held, 200);
    StationQueue& q = pool.queue(QStringLiteral("PC1"));
    held->hold(QStringLiteral("PC1"));
    // Occupies the station, so the ticks that follow stay in the queue.
    q.submit([](Share& s) { return s.read(unc1); }, [](const IoResult&) {});
    // A newer tick every 50 ms, each replacing the waiting one: the newest
    // still fails when the first one's wait bound is over.
    int submitted = 0;
    bool failed = false;
    QTimer ticks;
    connect(&ticks, &QTimer::timeout, this, [&] {
        ++submitted;
        q.submit(
            [](Share& s) { return s.read(unc1); },
            [&](const IoResult& r) { failed = failed || r.status == IoResult::Status::Failed; },
            QStringLiteral("tick"));
    });
    ticks.start(50);
    // The limit is a multiple of the queue's own wait bound, which leaves room for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(failed, 20 * q.waitBoundMs());
    ticks.stop();
    // At least two ticks are needed for a replacement to have taken place.
    QVERIFY(submitted > 1);
    held->releaseAll();
}

void TestStationQueue::backendThatEndsItsCallsAnswersOnceStopped()
{
    // A job of two calls of 0.7 bound each: one bound covers both, so the
    // second is ended at the job's deadline, and only then is it answered.
    constexpr int bound = 400;
    // 400 * 7 / 10 is 280 ms for each call: one fits within the bound, two together (560 ms) do
    // not.
    auto share = std::make_shared<DeadlineShare>(bound * 7 / 10);
    StationPool pool(share, bound);
    IoResult answer;
    bool answered = false;
    bool stoppedFirst = false;
    pool.queue(QStringLiteral("PC1"))
        .submit(
            [](Share& s) {
                // The second call is made only after a good first one, so a first call stopped
                // early would show as a single recorded deadline.
                const IoResult first = s.read(unc1);
                return first.ok() ? s.read(unc1) : first;
            },
            [&](const IoResult& r) {
                // Read inside the callback, at the moment of the answer. Read later, the flag
                // would be true even if the answer had come too soon.
                stoppedFirst = share->returned;
                answer = r;
                answered = true;
            });
    QTRY_VERIFY(answered);
    // Neither success nor failure: the call was cut off, so nobody can say how much of it took
    // effect.
    QCOMPARE(answer.status, IoResult::Status::Unknown);
    QVERIFY(stoppedFirst);
    std::lock_guard lock(share->m_mutex);
    // Both calls saw the same point in time, which shows that the deadline is set for the job and
    // not anew for each call.
    QCOMPARE(share->deadlines.size(), size_t(2));
    QVERIFY(share->deadlines[0].has_value());
    QVERIFY(share->deadlines[0] == share->deadlines[1]);
}

// Drain finishes the requests marked as must-write and drops the others that still wait. It
// reports success only if it gets done within the time it is given.
void TestStationQueue::drainWritesEndsStopsAndOrdersOnly()
{
    QTemporaryDir dir;
    auto held = std::make_shared<test::HeldShare>(std::make_shared<LocalShare>(dir.path()));
    // Each call to PC1 takes at least 50 ms, so the later requests are still waiting when drain()
    // begins.
    held->delay(QStringLiteral("PC1"), 50);
    StationPool pool(held, 2000);
    auto log = std::make_shared<QStringList>();
    auto m = std::make_shared<std::mutex>();
    QStringList answered;
    for (const char* tag : {"tick", "order", "probe", "end"}) {
        const QString t = QString::fromLatin1(tag);
        // Only the order and the end carry the mark; the tick and the probe may be dropped.
        const bool must = t == QLatin1String("order") || t == QLatin1String("end");
        pool.queue(QStringLiteral("PC1"))
            .submit({record(log, m, t),
                     [&answered, t](const IoResult&) { answered << t; },
                     {},
                     {},
                     must});
    }
    pool.queue(QStringLiteral("PC2"))
        .submit({record(log, m, QStringLiteral("other end")),
                 [&answered](const IoResult&) { answered << QStringLiteral("other end"); },
                 {},
                 {},
                 true});
    // One drain covers the stations together, so the marked request on PC2 must be written as
    // well.
    QVERIFY(pool.drain(5000));
    // The ends and the order were written; the probe was forgotten unanswered
    // (the tick too, unless it had started already).
    for (const char* must : {"order", "end", "other end"}) {
        QVERIFY(answered.contains(QString::fromLatin1(must)));
        QVERIFY(log->contains(QString::fromLatin1(must)));
    }
    QVERIFY(!answered.contains(QStringLiteral("probe")));
    QVERIFY(!log->contains(QStringLiteral("probe")));
    QCOMPARE(pool.mustWritePending(), 0);

    // A station that hangs cannot hold the end of the program beyond its bound.
    held->hold(QStringLiteral("PC3"));
    pool.queue(QStringLiteral("PC3"))
        .submit({[](Share& s) { return s.read(QStringLiteral("\\\\PC3\\C\\x")); },
                 [](const IoResult&) {},
                 {},
                 {},
                 true});
    // The request would have up to 2000 ms by the pool's bound, but drain gives up after its own
    // 100 ms and says so by returning false.
    QVERIFY(!pool.drain(100));
    held->releaseAll();
}

// The reason is a part of the error text, not the whole of it: the message begins with the path.
void TestStationQueue::stationFileThatCannotBeReadWhole_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("reason");
    QTest::newRow("10 MB file") << "big"
                                << "too large for a station file";
    QTest::newRow("a pipe that nobody writes") << "pipe"
                                               << "Not a regular file";
    QTest::newRow("a device") << "device"
                              << "Not a regular file";
    QTest::newRow("a folder") << "folder"
                              << "Access is denied";
}

// PC1 gets something that is not a readable station file, and PC2 a good one. The bad read must
// fail by itself, with a reason, and must not hold up the other station.
void TestStationQueue::stationFileThatCannotBeReadWhole()
{
    QFETCH(QString, what);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString pc1 = dir.filePath(QStringLiteral("PC1/C"));
    QVERIFY(QDir().mkpath(pc1));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("PC2/C"))));
    const QString local = pc1 + QStringLiteral("/command.inf");
    if (what == QLatin1String("big")) {
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Sets the length without writing 10 MB of content.
        QVERIFY(f.resize(10 * 1024 * 1024));
    } else if (what == QLatin1String("pipe")) {
        // Opening a pipe for reading normally blocks until somebody opens it for writing, so a
        // plain open would hang the worker here.
        QCOMPARE(::mkfifo(QFile::encodeName(local).constData(), 0600), 0);
    } else if (what == QLatin1String("device")) {
        // Reading this device has no end. The share sees it through a link, so the type of the
        // link's target is what has to count.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), local));
    } else {
        QVERIFY(QDir().mkpath(local));
    }
    QFile other(dir.filePath(QStringLiteral("PC2/C/command.inf")));
    QVERIFY(other.open(QIODevice::WriteOnly) && other.write("0\r\n") == 3);
    // Closing flushes the three bytes to disk before the pool reads them.
    other.close();

    // One minute is far beyond the five seconds that QTRY_COMPARE waits by default, so a read that
    // hangs fails the test and cannot pass as a timed-out request.
    StationPool pool(std::make_shared<LocalShare>(dir.path()), 60000);
    IoResult bad, good;
    int answers = 0;
    pool.queue(QStringLiteral("PC1"))
        .submit([](Share& s) { return s.read(QStringLiteral("\\\\PC1\\C\\command.inf")); },
                [&](const IoResult& r) { bad = r, ++answers; });
    pool.queue(QStringLiteral("PC2"))
        .submit([](Share& s) { return s.read(QStringLiteral("\\\\PC2\\C\\command.inf")); },
                [&](const IoResult& r) { good = r, ++answers; });
    QTRY_COMPARE(answers, 2);
    QVERIFY2(good.ok(), qPrintable(good.error));
    // Refused by the read itself (certain), not ended by the minute-long bound.
    QCOMPARE(bad.status, IoResult::Status::Failed);
    QVERIFY2(bad.error.startsWith(QStringLiteral("Cannot open file \"\\\\PC1\\C\\command.inf\".")),
             qPrintable(bad.error));
    QVERIFY2(bad.error.contains(reason), qPrintable(bad.error));
}

void TestStationQueue::jobThatThrowsFailsWithItsReason_data()
{
    QTest::addColumn<bool>("standard");
    QTest::addColumn<QString>("reason");
    QTest::newRow("standard exception") << true << "disk on fire";
    QTest::newRow("anything else thrown") << false << "an error of an unknown kind";
}

// A job that throws fails with its reason, told in the log as well, and the
// queue goes on with the next request.
void TestStationQueue::jobThatThrowsFailsWithItsReason()
{
    QFETCH(bool, standard);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    // Uses a queue directly, without a pool around it.
    StationQueue q(std::make_shared<LocalShare>(dir.path()), 60000);
    // Must be registered before the job runs. QTest also fails the test if the expected warning
    // does not appear, so this line checks the log message too.
    QTest::ignoreMessage(
        QtWarningMsg, qPrintable(QStringLiteral("station queue: a request stopped on ") + reason));
    IoResult thrown;
    QStringList answers;
    // The return type is spelled out because both paths throw: left to the compiler it would be
    // void, which does not fit a job.
    q.submit(
        [standard](Share&) -> IoResult {
            if (standard)
                throw std::runtime_error("disk on fire");
            // An int is not derived from std::exception and carries no text, so the queue has to
            // supply a reason of its own.
            throw 42;
        },
        [&](const IoResult& r) {
            thrown = r;
            answers << QStringLiteral("thrown");
        });
    // Shows that the worker survived: an exception leaving its thread would end the whole program.
    q.submit([](Share&) { return IoResult::success("next"); },
             [&](const IoResult& r) { answers << QString::fromLatin1(r.data); });
    QTRY_COMPARE(answers.size(), 2);
    QCOMPARE(answers, (QStringList{QStringLiteral("thrown"), QStringLiteral("next")}));
    QCOMPARE(thrown.status, IoResult::Status::Failed);
    QCOMPARE(thrown.error, reason);
}

QTEST_GUILESS_MAIN(TestStationQueue)
#include "TestStationQueue.moc"
