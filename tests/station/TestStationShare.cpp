// The station's share "C": its smb.conf section, and the file modes that keep
// the server's account to the command file. Run as root; the refused steps
// run as the two accounts through setpriv (daemon stands for the service's
// account, nobody for the server's).
#include "Paths.h"
#include "StationProcess.h"
#include "StationShare.h"
#include "support/AsUser.h"
#include "support/ShareSetupFixture.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <unistd.h>

using namespace quendrix;
using quendrix::setup::StationShare;
using quendrix::test::modeOf;
using quendrix::test::quoted;
using quendrix::test::shellAs;

namespace {
// Sets up the share on a scratch tree and checks it from both sides: Samba must accept the
// section, and the kernel must hold each account to its part. The service's account owns the
// files, while the server's account reaches the command file through its group alone. The long
// test applies the setup twice, tries permitted and refused steps as the server's account, then
// lets the real service clear an order and checks that the access is unchanged.
const char* const serviceUser = "daemon";
const char* const serverAccount = "nobody";
} // namespace

class TestStationShare : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so none of them builds on a
    // tree another has changed.
    void init();
    void sectionIsValidSamba();
    void refusals_data();
    void refusals();
    void serverAccountWritesTheCommandFileOnly();

private:
    QString drive() const { return m_tree.drive(); }
    QString client() const { return DrivePaths(drive()).toLocal(win::clientFolder); }
    StationShare share() const
    {
        return {drive(), QString::fromLatin1(serverAccount), QString::fromLatin1(serviceUser), {}};
    }
    test::ShareSetupFixture m_tree;
};

void TestStationShare::init()
{
    m_tree.make();
}

void TestStationShare::sectionIsValidSamba()
{
    // The section lets the account write, so "read only = No" leaves the finer limits to the file
    // modes. The veto entry keeps s4.inf out of reach by name as well.
    m_tree.checkSambaReads(
        share().section(),
        {QStringLiteral("[C]"), QStringLiteral("path = ") + drive(),
         QStringLiteral("valid users = nobody"), QStringLiteral("read only = No"),
         QStringLiteral("follow symlinks = No"), QStringLiteral("browseable = No"),
         QStringLiteral("veto files = /s4.inf/")});
}

void TestStationShare::refusals_data()
{
    test::ShareSetupFixture::refusalRows();
    // The modes tell the two accounts apart as owner and group, which means nothing if both are
    // the same user.
    QTest::newRow("the same user twice") << ""
                                         << "daemon"
                                         << "daemon"
                                         << "must differ";
}

void TestStationShare::refusals()
{
    m_tree.checkRefused<StationShare>();
}

void TestStationShare::serverAccountWritesTheCommandFileOnly()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    // The first run makes the command folder and file. The second must also bring the s4.inf
    // written in between, as root, under the service's owner and mode.
    QCOMPARE(share().apply(), QString());
    // A server choice file ServerPicker made meanwhile.
    test::writeFile(client() + QStringLiteral("/s4.inf"), "\\\\PC0\r\n");
    QCOMPARE(share().apply(), QString()); // a second run keeps what is there
    const QString command = client() + QStringLiteral("/command");
    const QString commandFile = command + QStringLiteral("/command.inf");
    QCOMPARE(test::readFile(commandFile), QByteArray("0\r\n").repeated(8));
    // Others get only the right to pass through: the server's account can reach the command folder
    // below but cannot list this one.
    QCOMPARE(modeOf(client()), QStringLiteral("drwxr-x--x daemon:daemon"));
    QCOMPARE(modeOf(client() + QStringLiteral("/s4.inf")),
             QStringLiteral("-rw-r----- daemon:daemon"));
    QVERIFY(modeOf(drive()).startsWith(QStringLiteral("drwxr-x--x")));
    // The group may enter and list but not write, so it cannot create, remove or rename here. The
    // s bit gives new files the folder's group.
    QCOMPARE(modeOf(command), QStringLiteral("drwxr-s--- daemon:nogroup"));
    QCOMPARE(modeOf(commandFile), QStringLiteral("-rw-rw---- daemon:nogroup"));

    // As the server's account (what smbd does for it): the command file is
    // read and rewritten in place; nothing is made, removed or changed elsewhere.
    const QByteArray open("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n9\r\n9\r\n");
    // "1<>" opens the file for writing without cutting it, so the new bytes go over the old ones.
    // Both texts are 24 bytes long, so nothing of the old one is left behind. The line breaks are
    // turned into escapes that printf expands again.
    QCOMPARE(shellAs(serverAccount, QStringLiteral("cat %1 >/dev/null && printf '%2' 1<> %1")
                                        .arg(quoted(commandFile),
                                             QString::fromLatin1(open).replace(
                                                 QLatin1String("\r\n"), QLatin1String("\\r\\n")))),
             0);
    QCOMPARE(test::readFile(commandFile), open);
    // Creating, removing and renaming need write access to the folder, not to the file, and a
    // chmod needs ownership; group write on the command file grants none of these.
    const struct {
        const char* what;
        QString command;
    } refused[] = {
        {"create in the command folder", QStringLiteral("touch %1/x").arg(quoted(command))},
        {"create in the client folder", QStringLiteral("touch %1/x").arg(quoted(client()))},
        {"create at the top of the share", QStringLiteral("touch %1/x").arg(quoted(drive()))},
        {"remove the command file", QStringLiteral("rm -f %1").arg(quoted(commandFile))},
        {"rename the command file",
         QStringLiteral("mv %1 %2/y").arg(quoted(commandFile), quoted(command))},
        {"change its mode", QStringLiteral("chmod 666 %1").arg(quoted(commandFile))},
        {"write the server choice file",
         QStringLiteral("echo x > %1/s4.inf").arg(quoted(client()))},
        {"read the server choice file", QStringLiteral("cat %1/s4.inf").arg(quoted(client()))},
        {"list the client folder", QStringLiteral("ls %1").arg(quoted(client()))},
        {"list the top of the share", QStringLiteral("ls %1").arg(quoted(drive()))},
    };
    for (const auto& r : refused)
        QVERIFY2(shellAs(serverAccount, r.command) != 0, r.what);
    // An exit code only says that a command complained; content and listing show that nothing was
    // changed on the way.
    QCOMPARE(test::readFile(commandFile), open);
    QCOMPARE(QDir(command).entryList(QDir::Files), QStringList{QStringLiteral("command.inf")});

    // As its account, the service clears an order in place: the file keeps
    // its owner, group and mode.
    const QByteArray order("1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n9\r\n9\r\n");
    test::writeFile(commandFile, order);
    // Copied because getpwnam() returns storage that a later lookup may overwrite; only the
    // numeric ids are used.
    const passwd service = *::getpwnam(serviceUser);
    const QString run = m_tree.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(run));
    // The folder was made by root; the service must own it to create its sockets there.
    QCOMPARE(::chown(QFile::encodeName(run).constData(), service.pw_uid, service.pw_gid), 0);
    // Gives up root and all extra groups, so the service can rely only on what its own account may
    // do.
    test::StationProcess stationd(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(service.pw_uid),
         QStringLiteral("--regid=%1").arg(service.pw_gid), QStringLiteral("--clear-groups"),
         QStringLiteral(QUENDRIX_STATION_SERVICE), QStringLiteral("--drive-c"), drive(),
         QStringLiteral("--kiosk-user"), QStringLiteral("root"), QStringLiteral("--socket"),
         run + QStringLiteral("/session.sock"), QStringLiteral("--login-socket"),
         run + QStringLiteral("/login.sock")},
        QProcessEnvironment::systemEnvironment());
    // Waits for the service's own report; reading the file earlier could still find the order in
    // it.
    QTRY_COMPARE_WITH_TIMEOUT(stationd.count(QStringLiteral("close order: line set back to \"0\"")),
                              1, 30000);
    QCOMPARE(test::readFile(commandFile), open);
    // A file replaced by a new one could come back with another mode and shut the server's account
    // out.
    QCOMPARE(modeOf(commandFile), QStringLiteral("-rw-rw---- daemon:nogroup"));
    QCOMPARE(shellAs(serverAccount, QStringLiteral("printf 1 1<> %1").arg(quoted(commandFile))), 0);
    QCOMPARE(test::readFile(commandFile).left(1), QByteArray("1"));
}

// A core application without a display: the wait for the service's output needs an event loop, but
// no window.
QTEST_GUILESS_MAIN(TestStationShare)
#include "TestStationShare.moc"
