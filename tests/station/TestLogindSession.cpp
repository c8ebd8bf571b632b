// The station's calls to logind, against a stand-in on a bus of the test's own.
#include "FakeLogind.h"
#include "LogindSession.h"

#include <QtTest>

using namespace quendrix::station;
using quendrix::test::FakeLogind;
using quendrix::test::PrivateBus;

class TestLogindSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void calls_data();
    void calls();
    void noBusIsAFailure();

private:
    std::unique_ptr<PrivateBus> m_bus;
};

void TestLogindSession::initTestCase()
{
    m_bus = std::make_unique<PrivateBus>();
    // A failure here makes QtTest skip the test functions, so no row runs without a bus.
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
}

void TestLogindSession::calls_data()
{
    QTest::addColumn<bool>("shutDown");
    QTest::addColumn<QString>("sessionId"); // $XDG_SESSION_ID, empty: unset
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("method");
    // A QVariant, because PowerOff takes a bool and TerminateSession a string.
    QTest::addColumn<QVariant>("argument");
    QTest::newRow("power off") << true << "" << false << "PowerOff" << QVariant(false);
    QTest::newRow("power off refused") << true << "" << true << "PowerOff" << QVariant(false);
    QTest::newRow("log off, the caller's session")
        << false << "" << false << "TerminateSession" << QVariant(QStringLiteral("auto"));
    QTest::newRow("log off, the session named by XDG_SESSION_ID")
        << false << "c7" << false << "TerminateSession" << QVariant(QStringLiteral("c7"));
    QTest::newRow("log off refused")
        << false << "" << true << "TerminateSession" << QVariant(QStringLiteral("auto"));
}

void TestLogindSession::calls()
{
    QFETCH(bool, shutDown);
    QFETCH(QString, sessionId);
    QFETCH(bool, refused);
    QFETCH(QString, method);
    QFETCH(QVariant, argument);

    FakeLogind logind(*m_bus);
    QVERIFY(logind.registered());
    // The refusal has to be in place before the call is sent.
    if (refused)
        logind.failing << method;
    if (sessionId.isEmpty())
        qunsetenv("XDG_SESSION_ID");
    else
        qputenv("XDG_SESSION_ID", sessionId.toUtf8());

    LogindSession session(m_bus->connect(QStringLiteral("station")));
    QStringList answers;
    auto done = [&](const QString& error) { answers << error; };
    if (shutDown)
        session.powerOff(done);
    else
        session.logOff(done);
    // The reply arrives through the event loop, which this macro keeps running; it goes on as soon
    // as one answer is there.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 30000);
    QCOMPARE(logind.calls.size(), 1);
    QCOMPARE(logind.calls.first().method, method);
    QCOMPARE(logind.calls.first().args, QVariantList{argument});
    if (refused)
        QCOMPARE(answers.first(),
                 QStringLiteral("org.freedesktop.login1.NotAllowed: refused by the test"));
    else
        QCOMPARE(answers.first(), QString());
    // Closes the named connection, so the next row does not meet the old one under the same name.
    QDBusConnection::disconnectFromBus(QStringLiteral("station"));
    qunsetenv("XDG_SESSION_ID");
}

void TestLogindSession::noBusIsAFailure()
{
    LogindSession session(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none")));
    QStringList answers;
    session.powerOff([&](const QString& error) { answers << error; });
    // Compared with no event loop in between: without a bus the callback must have run before
    // powerOff() returns.
    QCOMPARE(answers.size(), 1);
    QVERIFY2(answers.first().startsWith(QStringLiteral("no system bus: ")),
             qPrintable(answers.first()));
}

QTEST_GUILESS_MAIN(TestLogindSession)
#include "TestLogindSession.moc"
