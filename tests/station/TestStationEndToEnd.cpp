// The real server and the real station program, meeting only in the
// station's command file: over local folders, or over SMB when built as the
// harness's test (STATION_OVER_SMB).
#include "FakeLogind.h"
#include "LineBuffer.h"
#include "Messages.h"
#include "Paths.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "SetupTree.h"
#include "Share.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "StationProcess.h"
#include "TForm1.h"
#include "TimeBlocks.h"
#include "support/CounterFixture.h"
#include "support/TestFiles.h"
#ifdef STATION_OVER_SMB
#include "SmbStations.h"
#endif

#include <QComboBox>
#include <QPushButton>
#include <QtTest>
#include <pwd.h>
#include <unistd.h>

using namespace quendrix;
using quendrix::test::answered;
using quendrix::test::FakeLogind;
using quendrix::test::lines;
using quendrix::test::NoLauncher;
using quendrix::test::PrivateBus;
using quendrix::test::StationProcess;

namespace {
// Bounds for waiting on what the other side does: generous, never asserted as speed.
constexpr int waitMs = 30000;
} // namespace

class TestStationEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void stationObeysTheBoard();

private:
    QStringList commandLines() const { return LineBuffer(test::readFile(m_commandFile)).lines(); }

    QTemporaryDir m_tmp;
    Settings m_server;
    QString m_stationDrive;
    QString m_commandFile;
    QString m_markerFile;
    const QString m_name = QStringLiteral("PC1");
};

void TestStationEndToEnd::initTestCase()
{
    QVERIFY(m_tmp.isValid());
#ifdef STATION_OVER_SMB
    const test::SmbStations st;
    if (!st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    m_server.driveC = st.root + u'/' + st.server + QStringLiteral("/C");
    m_stationDrive = st.root + u'/' + m_name + QStringLiteral("/C");
    m_server.smbCredentials = st.serverCredentials;
#else
    m_server.driveC = m_tmp.filePath(QStringLiteral("server"));
    m_server.netRoot = m_tmp.filePath(QStringLiteral("net"));
    QCOMPARE(setup::createServerTree(m_server.driveC).error(), QString());
    QCOMPARE(setup::createStationFolder(m_server.netRoot, m_name).error(), QString());
    m_stationDrive = m_server.netRoot + u'/' + m_name + QStringLiteral("/C");
#endif
    m_server.stationTimeoutMs = 2000;
    const DrivePaths station(m_stationDrive);
    m_commandFile = station.toLocal(win::clientFolder + QStringLiteral("\\command\\command.inf"));
    m_markerFile = station.toLocal(win::clientFolder + QStringLiteral("\\command\\conect.inf"));
    test::writeFile(m_commandFile, QByteArray("0\r\n").repeated(8));
    // The station program writes its own marker.
    QFile::remove(m_markerFile);
}

void TestStationEndToEnd::stationObeysTheBoard()
{
    PrivateBus bus;
    QVERIFY2(!bus.address().isEmpty(), qPrintable(bus.error()));
    // What each call finds in the order lines 2 and 3 at the moment it arrives.
    FakeLogind logind(bus, [this] {
        const QStringList lines = commandLines();
        return lines.value(2) + lines.value(3);
    });
    QVERIFY(logind.registered());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_SESSION_ID"));
    env.remove(QStringLiteral("QUENDRIX_NET_ROOT"));
    // The service and the session program as one account, as on the demo's PC1.
    const QString socket = m_tmp.filePath(QStringLiteral("session.sock"));
    const passwd* me = ::getpwuid(::getuid());
    QVERIFY(me);
    StationProcess service(QStringLiteral(QUENDRIX_STATION_SERVICE),
                           {QStringLiteral("--drive-c"), m_stationDrive,
                            QStringLiteral("--kiosk-user"), QString::fromLocal8Bit(me->pw_name),
                            QStringLiteral("--socket"), socket, QStringLiteral("--login-socket"),
                            m_tmp.filePath(QStringLiteral("login.sock"))},
                           env);
    StationProcess station(QStringLiteral(QUENDRIX_STATION_PROGRAM),
                           {QStringLiteral("--windowed"), QStringLiteral("--station-name"), m_name,
                            QStringLiteral("--socket"), socket},
                           env);
    const QString lockShown = QStringLiteral("shown: LockWindow");
    const QString timeShown = QStringLiteral("shown: TimeWindow");
    QTRY_COMPARE_WITH_TIMEOUT(station.count(lockShown), 1, waitMs);
    QTRY_COMPARE_WITH_TIMEOUT(service.countStarting(QStringLiteral("session program connected")), 1,
                              waitMs);
    QVERIFY(QFile::exists(m_markerFile));
    QCOMPARE(station.lines.first(), QStringLiteral("station PC1"));

    RecordedMessages messages;
    NoLauncher launcher;
    const auto server =
        test::startCounter(m_server, makeShare(m_server), {m_name}, messages, launcher);
    QVERIFY(server);
    ServerApp& app = *server;
    TForm1& board = app.form1();
    // Green: the server reads the marker the station program wrote.
    QTRY_COMPARE_WITH_TIMEOUT(board.light(0), Light::Green, waitMs);
    SlotControl& handlers = app.timeBlocks().handlers();
    const BoardSlot& slot = board.slot(0);
    auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(answered(app), waitMs); };

    // A one-minute block, its ticks given by hand.
    slot.minutes->setCurrentText(QStringLiteral("1"));
    slot.open->click();
    app.timeBlocks().timers().stop(0);
    handlers.TimerTimer(0);
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(station.count(timeShown), 1, waitMs);
    for (int tick = 2; tick <= 61; ++tick)
        handlers.TimerTimer(0);
    settle();
    QCOMPARE(commandLines().mid(5), lines({"0", "--", "--"}));
    QTRY_COMPARE_WITH_TIMEOUT(station.count(lockShown), 2, waitMs);
    // The time's end ends the customers' account (this one's, for the test).
    QTRY_COMPARE_WITH_TIMEOUT(logind.count(QStringLiteral("TerminateUser")), 1, waitMs);

    // Shut down: the line is back to "0" before logind hears of it. Then log
    // off (the customers' account) and close (the session program); every
    // order is carried out once, in the order given.
    slot.shutDown->click();
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(logind.count(QStringLiteral("PowerOff")), 1, waitMs);
    slot.logOff->click();
    settle();
    QTRY_COMPARE_WITH_TIMEOUT(logind.count(QStringLiteral("TerminateUser")), 2, waitMs);
    slot.closeClient->click();
    settle();
    QTRY_VERIFY_WITH_TIMEOUT(!station.running(), waitMs);
    QCOMPARE(station.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(station.process().exitCode(), 0);

    QCOMPARE(logind.calls.size(), 3);
    QCOMPARE(logind.calls.at(0).args, QVariantList{uint(::getuid())});
    QCOMPARE(logind.calls.at(1).method, QStringLiteral("PowerOff"));
    QCOMPARE(logind.calls.at(1).args, QVariantList{false});
    QCOMPARE(logind.calls.at(1).observed, QStringLiteral("00"));
    QCOMPARE(logind.calls.at(2).method, QStringLiteral("TerminateUser"));
    QCOMPARE(logind.calls.at(2).args, QVariantList{uint(::getuid())});
    QCOMPARE(logind.calls.at(2).observed, QStringLiteral("00"));
    // Orders cleared, the server's lines as the server left them; the marker
    // is the service's, which goes on.
    QCOMPARE(commandLines(), lines({"0", "0", "0", "0", "0", "0", "--", "--"}));
    QVERIFY(QFile::exists(m_markerFile));
    QVERIFY(service.running());
    QCOMPARE(service.lines.filter(QStringLiteral("failed")), QStringList());
    QCOMPARE(messages.said(), QStringList());
}

QTEST_MAIN(TestStationEndToEnd)
#include "TestStationEndToEnd.moc"
