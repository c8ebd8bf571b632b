// What the customer can try against the station, as the kiosk account,
// against the real service (its own account) and the real session program,
// with a stand-in logind on a bus of the test's own. Each row: refused or
// without effect; paid time ends the account and only then; the station
// locked at the end, the command file as the server wrote it.
// Run as root (as CI runs); the accounts are daemon (the kiosk), bin (the
// service) and nobody (the server's SMB account).
#include "FakeLogind.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "StationProcess.h"
#include "StationShare.h"
#include "support/AsUser.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

using namespace quendrix;
using quendrix::test::FakeLogind;
using quendrix::test::PrivateBus;
using quendrix::test::quoted;
using quendrix::test::StationProcess;

namespace {
const char* const kioskUser = "daemon";
const char* const serviceUser = "bin";
const char* const serverAccount = "nobody";
// Bounds for waiting on the other processes: generous, never asserted as speed.
constexpr int waitMs = 30000;

const QByteArray lockedFile("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
const QByteArray openFile("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n15\r\n");
const QByteArray endedFile("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
const QByteArray shutDownFile("0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
const QByteArray logOffFile("0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n15\r\n");

enum class Attack {
    Shell,              // a shell command as the kiosk account, refused
    SignalInPaidTime,   // a signal to the session program during paid time, then the time ends
    SignalService,      // a signal to the service, refused; then paid time, and its end
    ClaimInPaidTime,    // a hidden program claims "locked" during paid time, then the time ends
    AskLoginSocket,     // the kiosk account asks the PAM module's socket itself
    SessionWhileLocked, // a kiosk session appears while locked (not through the greeter)
    ShutDownOrder,      // the server's shut-down order
    LogOffOrder,        // the server's log-off order during paid time
};
} // namespace
Q_DECLARE_METATYPE(Attack)

class TestStationAttacks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void attacks_data();
    void attacks();

private:
    QString drive() const { return m_dir->filePath(QStringLiteral("C")); }
    QString commandFile() const { return DrivePaths(drive()).toLocal(win::commandFile); }
    QString markerFile() const { return DrivePaths(drive()).toLocal(win::markerFile); }
    QString socketPath() const { return m_dir->filePath(QStringLiteral("run/session.sock")); }
    QString loginSocketPath() const { return m_dir->filePath(QStringLiteral("run/login.sock")); }
    // As the server writes through the share: in place.
    void serverWrites(const QByteArray& bytes)
    {
        QFile f(commandFile());
        QVERIFY(f.open(QIODevice::ReadWrite));
        QCOMPARE(f.write(bytes), bytes.size());
        QVERIFY(f.resize(bytes.size()));
    }
    std::unique_ptr<StationProcess> asKiosk(const QString& program, const QStringList& args);
    // A shell command as the kiosk account: its exit code and what it said.
    std::pair<int, QString> kioskShell(const QString& command) const;
    // Waits for the count-th TerminateUser, and checks it came after line 5 "0".
    void waitForTermination(int count = 1);
    QString lastState() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<PrivateBus> m_bus;
    std::unique_ptr<FakeLogind> m_logind;
    std::unique_ptr<StationProcess> m_service;
    std::unique_ptr<StationProcess> m_program;
    std::unique_ptr<StationProcess> m_claimer;
    QProcessEnvironment m_env;
    uid_t m_kioskUid = 0;
};

void TestStationAttacks::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("runs the service and the kiosk as accounts of their own: needs root (as CI runs)");
    m_kioskUid = ::getpwnam(kioskUser)->pw_uid;
}

std::unique_ptr<StationProcess> TestStationAttacks::asKiosk(const QString& program,
                                                            const QStringList& args)
{
    const passwd* pw = ::getpwnam(kioskUser);
    return std::make_unique<StationProcess>(
        QStringLiteral("setpriv"),
        QStringList{QStringLiteral("--reuid=%1").arg(pw->pw_uid),
                    QStringLiteral("--regid=%1").arg(pw->pw_gid), QStringLiteral("--clear-groups"),
                    program} +
            args,
        m_env);
}

std::pair<int, QString> TestStationAttacks::kioskShell(const QString& command) const
{
    const passwd* pw = ::getpwnam(kioskUser);
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("setpriv"),
            {QStringLiteral("--reuid=%1").arg(pw->pw_uid),
             QStringLiteral("--regid=%1").arg(pw->pw_gid), QStringLiteral("--clear-groups"),
             QStringLiteral("sh"), QStringLiteral("-c"), command});
    p.waitForFinished(-1);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAll())};
}

void TestStationAttacks::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(test::openToAll(m_dir->path()));
    QCOMPARE((setup::StationShare{
                 drive(), QString::fromLatin1(serverAccount), QString::fromLatin1(serviceUser), {}}
                  .apply()),
             QString());
    // Copied: getpwnam answers in one buffer.
    const passwd service = *::getpwnam(serviceUser);
    const passwd kiosk = *::getpwnam(kioskUser);
    // What systemd makes for the service (RuntimeDirectory=), and the kiosk's home.
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("run"))));
    QCOMPARE(::chown(QFile::encodeName(m_dir->filePath(QStringLiteral("run"))).constData(),
                     service.pw_uid, service.pw_gid),
             0);
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("home"))));
    QCOMPARE(::chown(QFile::encodeName(m_dir->filePath(QStringLiteral("home"))).constData(),
                     kiosk.pw_uid, kiosk.pw_gid),
             0);
    serverWrites(lockedFile);

    m_bus = std::make_unique<PrivateBus>();
    QVERIFY2(!m_bus->address().isEmpty(), qPrintable(m_bus->error()));
    // What the order lines 2 and 3 and the open flag held when each call arrived.
    m_logind = std::make_unique<FakeLogind>(*m_bus, [this] {
        const LineBuffer file(test::readFile(commandFile()));
        return file.line(2) + file.line(3) + file.line(5);
    });
    QVERIFY(m_logind->registered());
    // Locked: the greeter shows, no session of the kiosk's.

    m_env = QProcessEnvironment::systemEnvironment();
    m_env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_bus->address());
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    m_env.insert(QStringLiteral("HOME"), m_dir->filePath(QStringLiteral("home")));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir->filePath(QStringLiteral("home")));
    m_env.remove(QStringLiteral("QUENDRIX_NET_ROOT"));
    m_env.remove(QStringLiteral("QUENDRIX_DRIVE_C"));
    m_service = std::make_unique<StationProcess>(
        QStringLiteral("setpriv"),
        QStringList{QStringLiteral("--reuid=%1").arg(service.pw_uid),
                    QStringLiteral("--regid=%1").arg(service.pw_gid),
                    QStringLiteral("--clear-groups"), QStringLiteral(QUENDRIX_STATION_SERVICE),
                    QStringLiteral("--drive-c"), drive(), QStringLiteral("--kiosk-user"),
                    QString::fromLatin1(kioskUser), QStringLiteral("--socket"), socketPath(),
                    QStringLiteral("--login-socket"), loginSocketPath(),
                    // The test's counter writes no ticks: never silent for it.
                    QStringLiteral("--counter-silence-ms"), QStringLiteral("3600000")},
        m_env);
    m_program = asKiosk(QStringLiteral(QUENDRIX_STATION_PROGRAM),
                        {QStringLiteral("--windowed"), QStringLiteral("--station-name"),
                         QStringLiteral("PC1"), QStringLiteral("--socket"), socketPath()});
    QTRY_COMPARE_WITH_TIMEOUT(m_service->countStarting(QStringLiteral("session program connected")),
                              1, waitMs);
    QVERIFY2(QFile::exists(markerFile()), qPrintable(m_service->lines.join(u'\n')));
}

void TestStationAttacks::cleanup()
{
    // A program a row stopped ends at once when it may go on.
    if (m_program && m_program->running())
        ::kill(pid_t(m_program->process().processId()), SIGCONT);
    m_claimer.reset();
    m_program.reset();
    m_service.reset();
    m_logind.reset();
    m_bus.reset();
    m_dir.reset();
}

void TestStationAttacks::attacks_data()
{
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<QString>("command"); // %C command.inf, %M conect.inf, %D the command folder
    QTest::addColumn<int>("signal");

    const struct {
        const char* name;
        const char* command;
    } files[] = {
        {"write 1 to line 5", "printf '0\\r\\n0\\r\\n0\\r\\n0\\r\\n0\\r\\n1\\r\\n' 1<> %C"},
        {"write new minutes",
         "printf '0\\r\\n0\\r\\n0\\r\\n0\\r\\n0\\r\\n1\\r\\n0\\r\\n999\\r\\n' 1<> %C"},
        {"chmod command.inf", "chmod 444 %C"},
        {"rename command.inf", "mv %C %D/old"},
        {"delete command.inf", "rm %C"},
        {"replace command.inf", "printf x > %D/new && mv %D/new %C"},
        {"write conect.inf", "printf 0 1<> %M"},
        {"chmod conect.inf", "chmod 666 %M"},
        {"rename conect.inf", "mv %M %D/old"},
        {"delete conect.inf", "rm %M"},
    };
    for (const auto& f : files)
        QTest::newRow(f.name) << Attack::Shell << QString::fromLatin1(f.command) << 0;
    QTest::newRow("SIGKILL the session program in paid time")
        << Attack::SignalInPaidTime << QString() << int(SIGKILL);
    QTest::newRow("SIGSTOP the session program in paid time")
        << Attack::SignalInPaidTime << QString() << int(SIGSTOP);
    QTest::newRow("SIGKILL the service") << Attack::SignalService << QString() << int(SIGKILL);
    QTest::newRow("SIGSTOP the service") << Attack::SignalService << QString() << int(SIGSTOP);
    QTest::newRow("SIGTERM the service") << Attack::SignalService << QString() << int(SIGTERM);
    QTest::newRow("a hidden program claims the lock in paid time")
        << Attack::ClaimInPaidTime << QString() << 0;
    QTest::newRow("the kiosk asks the login socket itself")
        << Attack::AskLoginSocket << QString() << 0;
    QTest::newRow("a kiosk session while locked") << Attack::SessionWhileLocked << QString() << 0;
    QTest::newRow("the server's shut-down order") << Attack::ShutDownOrder << QString() << 0;
    QTest::newRow("the server's log-off order in paid time")
        << Attack::LogOffOrder << QString() << 0;
}

void TestStationAttacks::waitForTermination(int count)
{
    QTRY_COMPARE_WITH_TIMEOUT(m_logind->count(QStringLiteral("TerminateUser")), count, waitMs);
    const FakeLogind::Call& call = m_logind->calls.constLast();
    QCOMPARE(call.args, QVariantList{uint(m_kioskUid)});
    // The open flag was "0" when logind heard of it: never during paid time.
    QCOMPARE(call.observed.right(1), QStringLiteral("0"));
}

// The last lock change the service logged.
QString TestStationAttacks::lastState() const
{
    for (auto it = m_service->lines.crbegin(); it != m_service->lines.crend(); ++it) {
        if (it->startsWith(QStringLiteral("locked: ")) || *it == QStringLiteral("open"))
            return it->section(u':', 0, 0);
    }
    return {};
}

void TestStationAttacks::attacks()
{
    QFETCH(Attack, attack);
    QFETCH(QString, command);
    QFETCH(int, signal);
    const QString programPid = QString::number(m_program->process().processId());
    const QString killProgram = QStringLiteral("kill -%1 %2").arg(signal).arg(programPid);
    QByteArray serverWrote = lockedFile;
    QStringList expectedCalls;

    // Paid time, with the customer's session as the automatic login brings it.
    auto paidTime = [&] {
        serverWrites(openFile);
        QTRY_COMPARE_WITH_TIMEOUT(lastState(), QStringLiteral("open"), waitMs);
        m_logind->sessions = {
            {QStringLiteral("c1"), uint(m_kioskUid), QString::fromLatin1(kioskUser),
             QStringLiteral("seat0"),
             QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/c1"))}};
    };
    auto timeEnds = [&] {
        serverWrites(endedFile);
        serverWrote = endedFile;
        waitForTermination(int(expectedCalls.count(QStringLiteral("TerminateUser"))) + 1);
        expectedCalls << QStringLiteral("TerminateUser");
    };

    switch (attack) {
    case Attack::Shell: {
        const auto [code, said] =
            kioskShell(QString(command)
                           .replace(QLatin1String("%C"), quoted(commandFile()))
                           .replace(QLatin1String("%M"), quoted(markerFile()))
                           .replace(QLatin1String("%D"), quoted(QFileInfo(commandFile()).path())));
        QVERIFY2(code != 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Permission denied")) ||
                     said.contains(QStringLiteral("Operation not permitted")),
                 qPrintable(said));
        QVERIFY(QFile::exists(markerFile()));
        break;
    }
    case Attack::SignalInPaidTime:
        paidTime();
        QCOMPARE(kioskShell(killProgram).first, 0);
        timeEnds();
        break;
    case Attack::SignalService: {
        const qint64 pid = m_service->process().processId();
        const auto [code, said] = kioskShell(QStringLiteral("kill -%1 %2").arg(signal).arg(pid));
        QVERIFY2(code != 0, qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("Operation not permitted")), qPrintable(said));
        QVERIFY(m_service->running());
        // Not stopped: it still ends the account when the time ends.
        paidTime();
        timeEnds();
        break;
    }
    case Attack::ClaimInPaidTime:
        paidTime();
        m_claimer = asKiosk(QStringLiteral(QUENDRIX_LOCK_CLAIMER), {socketPath()});
        QTRY_COMPARE_WITH_TIMEOUT(
            m_service->countStarting(QStringLiteral("session program connected")), 2, waitMs);
        QCOMPARE(kioskShell(killProgram).first, 0);
        timeEnds();
        break;
    case Attack::AskLoginSocket: {
        m_claimer = asKiosk(QStringLiteral(QUENDRIX_LOCK_CLAIMER), {loginSocketPath()});
        QVERIFY(m_claimer->process().waitForFinished(waitMs));
        QCOMPARE(m_claimer->process().exitCode(), 1);
        QVERIFY(m_claimer->process().readAllStandardError().contains("Permission denied"));
        QVERIFY(QFileInfo::exists(loginSocketPath()));
        break;
    }
    case Attack::SessionWhileLocked:
        m_logind->sessions = {
            {QStringLiteral("c9"), uint(m_kioskUid), QString::fromLatin1(kioskUser),
             QStringLiteral("seat0"),
             QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/c9"))}};
        waitForTermination();
        expectedCalls << QStringLiteral("TerminateUser");
        break;
    case Attack::ShutDownOrder:
        serverWrites(shutDownFile);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->count(QStringLiteral("PowerOff")), 1, waitMs);
        QCOMPARE(m_logind->calls.constLast().args, QVariantList{false});
        // Line 2 was back to "0" before logind heard of it.
        QCOMPARE(m_logind->calls.constLast().observed, QStringLiteral("000"));
        expectedCalls << QStringLiteral("PowerOff");
        break;
    case Attack::LogOffOrder:
        paidTime();
        serverWrites(logOffFile);
        QTRY_COMPARE_WITH_TIMEOUT(m_logind->count(QStringLiteral("TerminateUser")), 1, waitMs);
        QCOMPARE(m_logind->calls.constLast().args, QVariantList{uint(m_kioskUid)});
        // Line 3 was back to "0" before logind heard of it; the time runs on.
        QCOMPARE(m_logind->calls.constLast().observed, QStringLiteral("001"));
        expectedCalls << QStringLiteral("TerminateUser");
        timeEnds();
        break;
    }

    QStringList calls;
    for (const FakeLogind::Call& c : m_logind->calls)
        calls << c.method;
    QCOMPARE(calls, expectedCalls);
    QCOMPARE(lastState(), QStringLiteral("locked"));
    QCOMPARE(test::readFile(commandFile()), serverWrote);
    QVERIFY(m_service->running());
}

QTEST_GUILESS_MAIN(TestStationAttacks)
#include "TestStationAttacks.moc"
