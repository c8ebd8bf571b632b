// When the service ends the kiosk session: the rule over a story of events.
#include "LockRule.h"

#include <QtTest>

using quendrix::station::LockRule;
using Verdict = LockRule::Verdict;
// Replays written stories of kiosk events into a LockRule and checks the verdict it gives at one
// chosen moment. A row holds the story as text, the moment to ask and the expected verdict;
// verdicts() parses the steps, feeds them to a fresh rule in the order written and asks once at
// the end. Times are plain numbers handed to the rule, so no row waits on a real clock.
Q_DECLARE_METATYPE(Verdict)

class TestLockRule : public QObject {
    Q_OBJECT
private slots:
    void verdicts_data();
    void verdicts();
};

void TestLockRule::verdicts_data()
{
    // Steps "ms:event[:connection]": lock/open (the station), connect, lock
    // shown (shows), time window shown (time), drop, ended (logind ended the
    // session). The station starts locked at 0.
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("at");
    QTest::addColumn<Verdict>("verdict");
    // The moments around the bound are computed from the rule's own constant, so they move with
    // it.
    const qint64 lapse = LockRule::lapseMs;
    QTest::newRow("locked, the lock shown")
        << "0:connect:1 100:shows:1" << qint64(1000) << Verdict::Keep;
    QTest::newRow("locked, no program ever") << "" << qint64(1000) << Verdict::EndIfStarted;
    QTest::newRow("killed") << "0:connect:1 100:shows:1 500:drop:1" << qint64(600)
                            << Verdict::EndNow;
    QTest::newRow("stopped: silent past the lapse")
        << "0:connect:1 100:shows:1" << 100 + lapse + 1 << Verdict::EndNow;
    // With the row above, this pins the bound as inclusive: the last word came at 100, so 100 +
    // lapse is still kept and one millisecond more is not.
    QTest::newRow("silent up to the lapse")
        << "0:connect:1 100:shows:1" << 100 + lapse << Verdict::Keep;
    // Reports of the time window do not renew the allowance: it runs from the locking at 0,
    // whatever is said at 100 and 2000.
    QTest::newRow("answers, but shows no lock")
        << "0:connect:1 100:time:1 2000:time:1" << lapse + 1 << Verdict::EndNow;
    QTest::newRow("just locked: the lapse to follow")
        << "0:open 0:connect:1 100:time:1 1000:lock 1500:time:1" << 1000 + lapse << Verdict::Keep;
    QTest::newRow("locked, never followed") << "0:open 0:connect:1 100:time:1 1000:lock 2500:time:1"
                                            << 1000 + lapse + 1 << Verdict::EndNow;
    QTest::newRow("paid time: a killed program costs only the window")
        << "0:open 0:connect:1 100:time:1 500:drop:1" << qint64(60000) << Verdict::Keep;
    QTest::newRow("paid time: killed, then the time ends")
        << "0:open 0:connect:1 100:time:1 500:drop:1 6000:lock" << qint64(6000) << Verdict::EndNow;
    // Two connections at once end the session even though both say they show the lock.
    QTest::newRow("a hidden program beside the lock")
        << "0:connect:1 100:shows:1 200:connect:2 300:shows:2 350:shows:1" << qint64(400)
        << Verdict::EndNow;
    // The space that closes the first literal is needed: the two literals are joined, and without
    // it "5000:lock" and "5050:shows:2" would fuse into one unknown event.
    QTest::newRow("a hidden program after the lock went, the time ends")
        << "0:open 0:connect:1 100:time:1 500:drop:1 600:connect:2 700:shows:2 5000:lock "
           "5050:shows:2"
        << qint64(5100) << Verdict::EndNow;
    QTest::newRow("after the session ended: the next program is the lock")
        << "0:connect:1 100:shows:1 500:drop:1 600:ended 1200:connect:2 1300:shows:2"
        << qint64(1400) << Verdict::Keep;
    // Connection 1 drops after the session ended, when 2 is already the lock, so the drop must not
    // count against 2.
    QTest::newRow("after the session ended: the old program's goodbye is not the new lock's")
        << "0:connect:1 100:shows:1 500:ended 600:connect:2 700:shows:2 800:drop:1" << qint64(900)
        << Verdict::Keep;
    QTest::newRow("after the session ended, no program yet")
        << "0:connect:1 100:shows:1 500:drop:1 600:ended" << qint64(700) << Verdict::EndIfStarted;
}

void TestLockRule::verdicts()
{
    QFETCH(QString, steps);
    QFETCH(qint64, at);
    QFETCH(Verdict, verdict);
    LockRule rule(0);
    // Empty parts are skipped so that the empty story gives no steps at all, not one step without
    // an event.
    for (const QString& step : steps.split(u' ', Qt::SkipEmptyParts)) {
        const QStringList p = step.split(u':');
        const qint64 t = p.at(0).toLongLong();
        const QString event = p.at(1);
        // lock, open and ended carry no connection: value() then gives an empty string and the id
        // becomes 0, where at() would be out of range.
        const int id = p.value(2).toInt();
        if (event == QLatin1String("lock") || event == QLatin1String("open"))
            rule.stationLocked(event == QLatin1String("lock"), t);
        else if (event == QLatin1String("connect"))
            rule.connected(id, t);
        else if (event == QLatin1String("shows") || event == QLatin1String("time"))
            rule.said(id, event == QLatin1String("shows"), t);
        else if (event == QLatin1String("drop"))
            rule.disconnected(id);
        else if (event == QLatin1String("ended"))
            rule.sessionEnded();
        else
            QFAIL(qPrintable(QStringLiteral("no such event: ") + step));
    }
    QVERIFY2(rule.verdict(at) == verdict, qPrintable(rule.why(at)));
}

QTEST_GUILESS_MAIN(TestLockRule)
#include "TestLockRule.moc"
