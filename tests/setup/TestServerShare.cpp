// The counter's share "C": its smb.conf section, and the file modes that keep
// the stations' account to the station registry and its lock while the
// server's own user still writes everything. Run as root; the steps of the
// two accounts run through setpriv (daemon stands for the user the server
// runs as, nobody for the stations' account).
#include "BlockJournal.h"
#include "Paths.h"
#include "ServerShare.h"
#include "support/AsUser.h"
#include "support/ShareSetupFixture.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

using namespace quendrix;
using quendrix::setup::ServerShare;
using quendrix::test::modeOf;
using quendrix::test::quoted;
using quendrix::test::runAs;
using quendrix::test::shellAs;

namespace {
const char* const serverUser = "daemon";
const char* const stationAccount = "nobody";

QString groupOf(const char* user)
{
    const passwd* pw = ::getpwnam(user);
    const group* gr = pw ? ::getgrgid(pw->pw_gid) : nullptr;
    return gr ? QString::fromLocal8Bit(gr->gr_name) : QString();
}
} // namespace

class TestServerShare : public QObject {
    Q_OBJECT
private slots:
    void init();
    void sectionIsValidSamba();
    void refusals_data();
    void refusals();
    void modesOfTheTree();
    void plantedLockLeavesItsTargetAlone_data();
    void plantedLockLeavesItsTargetAlone();
    void stationAccountKeepsToTheRegistry();
    void serverUserWritesItsOwnFiles_data();
    void serverUserWritesItsOwnFiles();

private:
    QString drive() const { return m_tree.drive(); }
    QString server() const { return DrivePaths(drive()).toLocal(win::serverFolder); }
    QString command() const { return server() + QStringLiteral("/commandServer"); }
    QString registry() const { return command() + QStringLiteral("/ComputersConect.inf"); }
    ServerShare share() const
    {
        return {drive(), QString::fromLatin1(stationAccount), QString::fromLatin1(serverUser), {}};
    }
    test::ShareSetupFixture m_tree;
};

void TestServerShare::init()
{
    m_tree.make();
}

void TestServerShare::sectionIsValidSamba()
{
    m_tree.checkSambaReads(
        share().section(),
        {QStringLiteral("[C]"), QStringLiteral("path = ") + drive(),
         QStringLiteral("valid users = nobody"), QStringLiteral("read only = No"),
         QStringLiteral("follow symlinks = No"), QStringLiteral("browseable = No"),
         QStringLiteral("veto files = /Data/costControl.inf*/costCard.inf*/RunningBlocks.inf*/")});
}

void TestServerShare::refusals_data()
{
    test::ShareSetupFixture::refusalRows();
    QTest::newRow("no server user") << ""
                                    << "nobody"
                                    << ""
                                    << "No server user";
    QTest::newRow("the server's own user") << ""
                                           << "daemon"
                                           << "daemon"
                                           << "neither root nor";
    QTest::newRow("root as the account") << ""
                                         << "root"
                                         << "daemon"
                                         << "neither root nor";
    QTest::newRow("unknown server user") << ""
                                         << "nobody"
                                         << "qx-no-such-user"
                                         << "the account the server runs as";
}

void TestServerShare::refusals()
{
    m_tree.checkRefused<ServerShare>();
}

void TestServerShare::modesOfTheTree()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    QCOMPARE(share().apply(), QString());
    // A lock a station left behind, made by another user, and the journal.
    test::writeFile(registry() + QStringLiteral(".lock"), "PC9 4242 dead\r\n");
    test::writeFile(command() + QStringLiteral("/RunningBlocks.inf"), "");
    QCOMPARE(share().apply(), QString()); // a second run keeps what is there
    const QString daemon = QStringLiteral("daemon:") + groupOf(serverUser);
    const QString account = QStringLiteral(":") + groupOf(stationAccount);
    const DrivePaths d(drive());
    const QStringList expected{
        QStringLiteral("drwxr-x--x ") + daemon,
        QStringLiteral("drwxrwx--T daemon") + account,
        QStringLiteral("-rw-rw---- daemon") + account,
        QStringLiteral("-rw-rw---- nobody") + account,
        QStringLiteral("-rw------- ") + daemon,
        QStringLiteral("-rw------- ") + daemon,
        QStringLiteral("drwx------ ") + daemon,
        QStringLiteral("drwx------ ") + daemon,
        QStringLiteral("-rw------- ") + daemon,
        QStringLiteral("-rw------- ") + daemon,
        QStringLiteral("-rw------- ") + daemon,
    };
    const QStringList paths{
        server(),
        command(),
        registry(),
        registry() + QStringLiteral(".lock"),
        d.toLocal(win::tariffFile),
        command() + QStringLiteral("/RunningBlocks.inf"),
        server() + QStringLiteral("/Data"),
        d.toLocal(win::controlDataFolder),
        d.toLocal(win::controlDataFolder) + QStringLiteral("/Ledger.db"),
        d.toLocal(win::cardDataFolder) + QStringLiteral("/Card.db"),
        d.toLocal(win::tempCardDataFolder) + QStringLiteral("/Card1.db"),
    };
    QStringList seen;
    for (const QString& p : paths)
        seen << modeOf(p);
    QCOMPARE(seen, expected);
    // The folders above: others pass through, never list or write.
    for (const QString& up : {drive(), drive() + QStringLiteral("/Program Files")})
        QVERIFY2(modeOf(up).startsWith(QStringLiteral("drwxr-x--x")), qPrintable(modeOf(up)));
}

void TestServerShare::plantedLockLeavesItsTargetAlone_data()
{
    QTest::addColumn<bool>("symbolic");
    QTest::addColumn<QString>("error");
    QTest::newRow("symbolic link") << true << "is a symbolic link";
    QTest::newRow("hard link") << false << "hard link";
}

// The stations' account may make files in commandServer: a lock it made as a
// link to some file of the system must not hand that file to it.
void TestServerShare::plantedLockLeavesItsTargetAlone()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    QFETCH(bool, symbolic);
    QFETCH(QString, error);
    QCOMPARE(share().apply(), QString());
    const QString target = m_tree.filePath(QStringLiteral("system-file"));
    test::writeFile(target, "root's own\n");
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QString before = modeOf(target);
    const QByteArray local = QFile::encodeName(target);
    const QByteArray lock = QFile::encodeName(registry() + QStringLiteral(".lock"));
    QCOMPARE(symbolic ? ::symlink(local.constData(), lock.constData())
                      : ::link(local.constData(), lock.constData()),
             0);

    const QString got = share().apply();
    QCOMPARE(modeOf(target), before);
    QCOMPARE(before, QStringLiteral("-rw----r-- root:root"));
    QCOMPARE(test::readFile(target), QByteArray("root's own\n"));
    QVERIFY2(got.contains(error), qPrintable(got));
    QVERIFY2(got.contains(QStringLiteral("ComputersConect.inf.lock")), qPrintable(got));
}

void TestServerShare::stationAccountKeepsToTheRegistry()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    QCOMPARE(share().apply(), QString());
    test::writeFile(registry(), "PC1\r\n");
    const QString lock = registry() + QStringLiteral(".lock");
    // What smbd does for the account when a station registers: the registry
    // read and rewritten in place, a lock made, set aside, given back, removed.
    const struct {
        const char* what;
        QString command;
    } allowed[] = {
        {"read the registry", QStringLiteral("cat %1 >/dev/null").arg(quoted(registry()))},
        {"rewrite it in place",
         QStringLiteral("printf 'PC1\\r\\nPC2\\r\\n' 1<> %1").arg(quoted(registry()))},
        {"make the lock", QStringLiteral("set -C; echo me > %1").arg(quoted(lock))},
        {"set it aside", QStringLiteral("mv %1 %1.x").arg(quoted(lock))},
        {"give it back", QStringLiteral("mv %1.x %1").arg(quoted(lock))},
        {"remove it", QStringLiteral("rm %1").arg(quoted(lock))},
    };
    for (const auto& a : allowed)
        QVERIFY2(shellAs(stationAccount, a.command) == 0, a.what);
    QCOMPARE(test::readFile(registry()), QByteArray("PC1\r\nPC2\r\n"));

    // The file modes alone, whatever the share hides by name.
    const DrivePaths d(drive());
    const QString data = server() + QStringLiteral("/Data");
    const QString tariffs = d.toLocal(win::tariffFile);
    const QString ledger = d.toLocal(win::controlDataFolder) + QStringLiteral("/Ledger.db");
    const struct {
        const char* what;
        QString command;
    } refused[] = {
        {"read the ledger", QStringLiteral("cat %1").arg(quoted(ledger))},
        {"read the cards",
         QStringLiteral("cat %1/Card.db").arg(quoted(d.toLocal(win::cardDataFolder)))},
        {"list the tables' folder", QStringLiteral("ls %1").arg(quoted(data))},
        {"read the tariffs", QStringLiteral("cat %1").arg(quoted(tariffs))},
        {"write the tariffs", QStringLiteral("echo 9 1<> %1").arg(quoted(tariffs))},
        {"replace the tariffs",
         QStringLiteral("echo 9 > %1/t && mv %1/t %2").arg(quoted(command()), quoted(tariffs))},
        {"remove the registry", QStringLiteral("rm -f %1").arg(quoted(registry()))},
        {"rename the registry", QStringLiteral("mv %1 %1.x").arg(quoted(registry()))},
        {"remove another user's lock",
         QStringLiteral("rm -f %1").arg(quoted(command() + QStringLiteral("/left.lock")))},
        {"create beside the tables",
         QStringLiteral("touch %1").arg(quoted(server() + QStringLiteral("/x")))},
        {"list the server folder", QStringLiteral("ls %1").arg(quoted(server()))},
        {"create at the top", QStringLiteral("touch %1/x").arg(quoted(drive()))},
    };
    test::writeFile(command() + QStringLiteral("/left.lock"), "root's\r\n");
    const QByteArray tariffBytes = test::readFile(tariffs);
    for (const auto& r : refused)
        QVERIFY2(shellAs(stationAccount, r.command) != 0, r.what);
    QCOMPARE(test::readFile(tariffs), tariffBytes);
    QCOMPARE(test::readFile(registry()), QByteArray("PC1\r\nPC2\r\n"));
    QVERIFY(QFileInfo::exists(command() + QStringLiteral("/left.lock")));
    QVERIFY(!QFileInfo::exists(server() + QStringLiteral("/x")));
}

void TestServerShare::serverUserWritesItsOwnFiles_data()
{
    QTest::addColumn<QString>("write");
    for (const char* w : {"tariffs", "card-prices", "journal", "booking", "card"})
        QTest::newRow(w) << QString::fromLatin1(w);
}

void TestServerShare::serverUserWritesItsOwnFiles()
{
    if (::geteuid() != 0)
        QSKIP("gives files to other users: needs root (as CI runs)");
    QFETCH(QString, write);
    QCOMPARE(share().apply(), QString());
    const QString child = QStringLiteral(SERVER_WRITES_CHILD);
    // The server's user does it all; the stations' account, locally, cannot
    // change what it wrote. (A name not made yet in commandServer the account
    // could make, as it makes its locks there: the share hides those names.)
    QCOMPARE(runAs(serverUser, child, {drive(), write}), 0);
    QVERIFY(runAs(stationAccount, child, {drive(), write}) != 0);
    // And again, over what it wrote the first time.
    QCOMPARE(runAs(serverUser, child, {drive(), write}), 0);
    // A journal the server made after the set-up is still the server's alone to write.
    const QString journal = DrivePaths(drive()).toLocal(BlockJournal::windowsPath());
    if (write == QLatin1String("journal"))
        QVERIFY(shellAs(stationAccount, QStringLiteral("echo x 1<> %1").arg(quoted(journal))) != 0);
}

QTEST_GUILESS_MAIN(TestServerShare)
#include "TestServerShare.moc"
