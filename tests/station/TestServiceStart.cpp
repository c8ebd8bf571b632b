// How quendrix-stationd starts: its command line, and a customers' account
// that set-up has not made yet (the package starts the service before).
#include "StationProcess.h"

#include <QTemporaryDir>
#include <QtTest>

using quendrix::test::StationProcess;

// Starts the real service as a child process and judges it from outside, by its exit status, its
// output and the files it leaves. Arguments it refuses must end it with status 2, and a session
// socket it cannot create with status 1, but an account that does not exist must leave it running
// and waiting. The tests that get past the command line point the system bus at a path in their
// own temporary folder, so the machine's logind stays out of it. Each run has its own process and
// nothing is shared between tests.
class TestServiceStart : public QObject {
    Q_OBJECT
private slots:
    void badCommandLine_data();
    void badCommandLine();
    void waitsForTheAccount();
    void channelNotOffered();
};

void TestServiceStart::badCommandLine_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("silence below the counter's tick")
        << QStringList{QStringLiteral("--counter-silence-ms"), QStringLiteral("1000")};
    QTest::newRow("silence not a number")
        << QStringList{QStringLiteral("--counter-silence-ms"), QStringLiteral("30s")};
    QTest::newRow("an option that is gone")
        << QStringList{QStringLiteral("--start-grace-ms"), QStringLiteral("10000")};
}

void TestServiceStart::badCommandLine()
{
    QFETCH(QStringList, args);
    QProcess service;
    service.start(QStringLiteral(QUENDRIX_STATION_SERVICE), args);
    // Also false when the program could not be started. A service that took the arguments and ran
    // on would fail here after 30 seconds.
    QVERIFY(service.waitForFinished(30000));
    // The exit code means something only after a normal exit, so a crash has to be ruled out
    // first.
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 2);
}

void TestServiceStart::waitsForTheAccount()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    StationProcess service(
        QStringLiteral(QUENDRIX_STATION_SERVICE),
        {QStringLiteral("--drive-c"), dir.filePath(QStringLiteral("C")),
         QStringLiteral("--kiosk-user"), QStringLiteral("no-such-account-here"),
         QStringLiteral("--socket"), dir.filePath(QStringLiteral("session.sock")),
         QStringLiteral("--login-socket"), dir.filePath(QStringLiteral("login.sock"))},
        env);
    // The message shows that the service has got as far as looking for the account. Without this
    // wait the checks below would pass on a service that was still starting.
    QTRY_COMPARE_WITH_TIMEOUT(
        service.countStarting(QStringLiteral("no user \"no-such-account-here\"")), 1, 30000);
    // Waiting, not failed: still there, and not serving anyone meanwhile.
    QVERIFY(service.running());
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("login.sock"))));
}

// The session channel cannot be offered: status 1 at once, not a service
// that runs on serving nobody.
void TestServiceStart::channelNotOffered()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + dir.filePath(QStringLiteral("no-bus")));
    QProcess service;
    service.setProcessEnvironment(env);
    // root exists, so the wait for an account is not what is tested here. The folder "missing" is
    // never made, so the session socket has nowhere to go.
    service.start(QStringLiteral(QUENDRIX_STATION_SERVICE),
                  {QStringLiteral("--drive-c"), dir.filePath(QStringLiteral("C")),
                   QStringLiteral("--kiosk-user"), QStringLiteral("root"),
                   QStringLiteral("--socket"), dir.filePath(QStringLiteral("missing/session.sock")),
                   QStringLiteral("--login-socket"), dir.filePath(QStringLiteral("login.sock"))});
    QVERIFY(service.waitForFinished(30000));
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 1);
}

QTEST_GUILESS_MAIN(TestServiceStart)
#include "TestServiceStart.moc"
