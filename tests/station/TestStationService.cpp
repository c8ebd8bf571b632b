// The station service in this process, on a steady clock the test sets, with
// a stand-in logind on a bus of the test's own: the service's own count of
// paid time ends the customers' account when the counter's writes stop.
#include "FakeLogind.h"
#include "Paths.h"
#include "StationService.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <unistd.h>

using namespace quendrix;
using namespace quendrix::station;
using quendrix::test::FakeLogind;
using quendrix::test::PrivateBus;

namespace {
constexpr uint kioskUid = 4242;
constexpr qint64 silenceMs = 30000;

// The file as the counter writes it while open: line 6 seconds, line 7 minutes.
QByteArray openFile(int seconds)
{
    // 3580 seconds become "40" and "59". The argument must not be negative; steps that write
    // nothing are skipped by the caller.
    return "0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n" + QByteArray::number(seconds % 60) + "\r\n" +
           QByteArray::number(seconds / 60) + "\r\n";
}

// At atMs: the counter writes secondsLeft (or, when -1, nothing), and the
// service checks.
struct Step {
    qint64 atMs;
    int secondsLeft = -1;
};
} // namespace
// Stands outside the unnamed namespace because the macro specializes a Qt template, which must be
// done at global scope.
Q_DECLARE_METATYPE(QList<Step>)

class TestStationService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void accountEndsWithoutTheCounter_data();
    void accountEndsWithoutTheCounter();

private:
    // Made in initTestCase() and shared by all rows, so a bus that fails to start is reported as a
    // failure before any row runs.
    std::unique_ptr<PrivateBus> m_bus;
};

void TestStationService::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
}

void TestStationService::accountEndsWithoutTheCounter_data()
{
    QTest::addColumn<int>("openedWith");
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<qint64>("endedAtMs");

    QTest::newRow("the network goes with 5 s left: ended when they run out")
        << 5 << QList<Step>{{4999}, {5000}} << qint64(5000);
    // 8 seconds written at 5000 move the end to 5000 + 8000 = 13000, so the first end, 10000, must
    // pass with the station open.
    QTest::newRow("a new time written moves the end")
        << 10 << QList<Step>{{5000, 8}, {10000}, {12999}, {13000}} << qint64(13000);
    // Plenty of paid time is left, so silence alone ends it: exactly 30000 ms is still allowed,
    // one more is not.
    QTest::newRow("the counter silent past the bound: ended")
        << 3600 << QList<Step>{{silenceMs}, {silenceMs + 1}} << silenceMs + 1;
    // The last write is at 40000, so the bound runs to 70000 and the end comes at 70001. Counted
    // from the start it would have come at 30001.
    QTest::newRow("ticks keep the station open past the bound")
        << 3600
        << QList<Step>{{20000, 3580}, {40000, 3560}, {40000 + silenceMs}, {40001 + silenceMs}}
        << qint64(40001) + silenceMs;
}

void TestStationService::accountEndsWithoutTheCounter()
{
    QFETCH(int, openedWith);
    QFETCH(QList<Step>, steps);
    QFETCH(qint64, endedAtMs);

    // Declared before the service, which holds a reference to it, and so destroyed after it.
    qint64 now = 0;
    FakeLogind logind(*m_bus);
    QVERIFY(logind.registered());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const DrivePaths drive(dir.filePath(QStringLiteral("C")));
    const QString command = drive.toLocal(win::commandFile);
    // Written before start(), as the login check right after it expects an open station without
    // any checkNow().
    test::writeFile(command, openFile(openedWith));

    StationService::Options o;
    o.drive = drive;
    o.socketPath = dir.filePath(QStringLiteral("session.sock"));
    o.kioskUid = kioskUid;
    o.loginSocketPath = dir.filePath(QStringLiteral("login.sock"));
    o.loginAskerUid = ::getuid();
    o.counterSilenceMs = silenceMs;
    o.watch = CommandWatcher::Mode::PollOnly;
    o.steadyMs = [&now] { return now; };
    // Connection names are shared by the whole process. One for each row keeps a row from picking
    // up the connection of one that failed before disconnecting.
    const QString busName =
        QStringLiteral("service-") + QString::fromLatin1(QTest::currentDataTag());
    StationService service(o, m_bus->connect(busName), [](const QString&) {});
    QCOMPARE(service.start(), QString());
    QVERIFY(service.customerMayLogIn());

    for (const Step& step : std::as_const(steps)) {
        // Clock first, then file, then check: the new time must count from this step's moment.
        now = step.atMs;
        if (step.secondsLeft >= 0)
            test::writeFile(command, openFile(step.secondsLeft));
        service.checkNow();
        QCOMPARE(service.customerMayLogIn(), now < endedAtMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(logind.count(QStringLiteral("TerminateUser")), 1, 30000);
    const FakeLogind::Call& call = logind.calls.constLast();
    QCOMPARE(call.method, QStringLiteral("TerminateUser"));
    QCOMPARE(call.args, QVariantList{QVariant(kioskUid)});
    service.finish();
    QDBusConnection::disconnectFromBus(busName);
}

QTEST_GUILESS_MAIN(TestStationService)
#include "TestStationService.moc"
