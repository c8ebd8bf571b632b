// The service's own count of paid time: what the counter wrote, and when.
#include "PaidTime.h"

#include <QtTest>

using namespace quendrix::station;

namespace {
// Replays openings, closings and written times into a PaidTime and checks the state it reports at
// one later moment. Two limits run side by side: the count down from the last value written, and
// the longest silence allowed from the counter. The rows step up to each limit and just past it,
// then check what a new value, a closing or a second opening does to both. Moments are passed in
// as milliseconds, so nothing sleeps.
enum class Kind { Open, Close, Write };
// One step of a story; the list is replayed as written, so its times must not go backwards.
struct Event {
    qint64 atMs;
    Kind kind;
    int seconds = 0; // Write: the time left written, -1 unknown
};
// The bound handed to every PaidTime here; rows add 1 to it to step just past.
constexpr qint64 silenceMs = 30000;
} // namespace
Q_DECLARE_METATYPE(QList<Event>)
Q_DECLARE_METATYPE(PaidTime::State)

class TestPaidTime : public QObject {
    Q_OBJECT
private slots:
    void state_data();
    void state();
};

void TestPaidTime::state_data()
{
    QTest::addColumn<QList<Event>>("events");
    QTest::addColumn<qint64>("checkMs");
    QTest::addColumn<PaidTime::State>("expected");
    using S = PaidTime::State;
    // Ten seconds written at 0, so the count ends at 10000: 9999 is still running and 10000 is
    // already up.
    const QList<Event> tenSeconds{{0, Kind::Open}, {0, Kind::Write, 10}};
    QTest::newRow("never opened") << QList<Event>{} << qint64(100000) << S::Closed;
    QTest::newRow("before the end of the time written") << tenSeconds << qint64(9999) << S::Running;
    QTest::newRow("the time written ran out, nothing new came")
        << tenSeconds << qint64(10000) << S::TimeUp;
    // The new value counts from its own moment: 5000 + 8 * 1000 = 13000, so the old end at 10000
    // no longer matters.
    QTest::newRow("a new value sets the count again")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 10}, {5000, Kind::Write, 8}}
        << qint64(12999) << S::Running;
    QTest::newRow("and runs out in its turn")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 10}, {5000, Kind::Write, 8}}
        << qint64(13000) << S::TimeUp;
    QTest::newRow("time added by the counter")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 5}, {3000, Kind::Write, 600}}
        << qint64(10000) << S::Running;
    QTest::newRow("a zero written: up at once")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 10}, {9000, Kind::Write, 0}}
        << qint64(9000) << S::TimeUp;
    QTest::newRow("written lately enough")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 3600}} << silenceMs << S::Running;
    QTest::newRow("the counter silent past the bound")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 3600}} << silenceMs + 1
        << S::CounterSilent;
    // The last write at 40000 restarts the silence, so 70000 is exactly at the bound and still
    // running.
    QTest::newRow("ticks keep it open past the bound") << QList<Event>{{0, Kind::Open},
                                                                       {0, Kind::Write, 3600},
                                                                       {20000, Kind::Write, 3580},
                                                                       {40000, Kind::Write, 3560}}
                                                       << qint64(40000) + silenceMs << S::Running;
    // With nothing written, the silence is measured from the opening.
    QTest::newRow("opened, never a tick: silent after the bound")
        << QList<Event>{{0, Kind::Open}} << silenceMs + 1 << S::CounterSilent;
    QTest::newRow("the time still unknown after the opening is no end")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, -1}} << silenceMs << S::Running;
    // The 5 s count would have ended at 5000, but the unknown value at 1000 removes it; at 20000
    // the silence is still within its bound.
    QTest::newRow("a known time, then unknown: the count is dropped, the silence holds")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 5}, {1000, Kind::Write, -1}}
        << qint64(20000) << S::Running;
    QTest::newRow("closed by the counter")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 10}, {5000, Kind::Close}}
        << qint64(100000) << S::Closed;
    QTest::newRow("opened again: the silence counts from the new opening")
        << QList<Event>{{0, Kind::Open},
                        {0, Kind::Write, 10},
                        {5000, Kind::Close},
                        {60000, Kind::Open}}
        << qint64(60000) + silenceMs << S::Running;
    // The old count would have ended at 10000; asking at 11000 shows that the closing dropped it.
    QTest::newRow("opened again: the old count is gone") << QList<Event>{{0, Kind::Open},
                                                                         {0, Kind::Write, 10},
                                                                         {5000, Kind::Close},
                                                                         {6000, Kind::Open}}
                                                         << qint64(11000) << S::Running;
    // Without a closing in between, a second opening keeps the count, which still ends at 10000.
    QTest::newRow("line 5 read \"1\" again while open: nothing changes")
        << QList<Event>{{0, Kind::Open}, {0, Kind::Write, 10}, {5000, Kind::Open}} << qint64(10000)
        << S::TimeUp;
}

void TestPaidTime::state()
{
    QFETCH(QList<Event>, events);
    QFETCH(qint64, checkMs);
    QFETCH(PaidTime::State, expected);
    PaidTime paid(silenceMs);
    for (const Event& e : std::as_const(events)) {
        // A negative number in a row becomes nullopt, the unknown time; openings and closings
        // share one call that takes a bool.
        if (e.kind == Kind::Write)
            paid.timeWritten(e.seconds < 0 ? std::nullopt : std::optional<int>(e.seconds), e.atMs);
        else
            paid.opened(e.kind == Kind::Open, e.atMs);
    }
    QCOMPARE(paid.state(checkMs), expected);
}

QTEST_GUILESS_MAIN(TestPaidTime)
#include "TestPaidTime.moc"
