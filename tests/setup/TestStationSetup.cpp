// Setting a Linux station up in a folder standing for "/", with a stand-in
// for the system's commands: what the first run changes and keeps, that a
// second changes nothing, that undo puts every file back byte for byte,
// what --check names, and the input refused before anything is touched.
#include "Clock.h"
#include "CommandRunner.h"
#include "NewFiles.h"
#include "Paths.h"
#include "Share.h"
#include "StationSetup.h"
#include "StationShare.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QtTest>
#include <sys/stat.h>

using quendrix::DrivePaths;
using quendrix::Result;
using quendrix::setup::StationSetup;
using quendrix::test::readFile;
using quendrix::test::writeFile;
using Item = StationSetup::Item;
using namespace Qt::StringLiterals;

namespace {
// Marks "no file" in the data tables. systemFiles compares readFile's result with it after the
// undo, so the rows that start without a file pass only if readFile gives these same bytes for a
// path that is not there.
const QByteArray none("<missing>");

// A command from its words.
QStringList words(const char* line)
{
    // Splits at each single space and knows no quoting, so two spaces in a row give an empty word
    // and a word can't hold a space itself.
    return QString::fromLatin1(line).split(u' ');
}
// The space inside matters: the search for a leak joins a command's words with spaces, so a
// password split over two arguments would be found as well.
const QByteArray password("s3cret pass");

// The system as the commands would change it: accounts into etc/passwd, the
// PAM profile into common-auth, common-account and common-session, Samba's
// password database in memory.
class SystemStandIn final : public quendrix::setup::CommandRunner {
public:
    explicit SystemStandIn(QString root)
        : m_root(std::move(root))
    {
    }
    Result<QByteArray> run(const QStringList& argv, const QByteArray& input) override
    {
        // Recorded before the failure check, so a command that fails is listed too. Both lists
        // grow together, which lets a test find a command's input at the same index.
        commands.append(argv);
        inputs.append(input);
        const QString program = argv.value(0);
        // With failing left empty no named program matches; an empty argv would, because its
        // program name is empty as well.
        if (program == failing)
            return quendrix::fail(QStringLiteral("%1: exit status 1: it broke").arg(program));
        // The account is the last word of the command: "useradd ... kiosk" appends
        // "kiosk:x:1001:1001::/:/bin/sh". Each account gets the same number 1001, so nothing here
        // can tell accounts apart by uid.
        if (program == QLatin1String("useradd") || program == QLatin1String("adduser"))
            append(QStringLiteral("etc/passwd"),
                   argv.last().toUtf8() + ":x:1001:1001::/:/bin/sh\n");
        else if (program == QLatin1String("pam-auth-update")) {
            // The three PAM files are appended to, so the lines init() wrote stay in front. The
            // arguments are not looked at, and a second call would add the same lines once more.
            append(QStringLiteral("etc/pam.d/common-auth"),
                   "auth\t[success=2 ignore=ignore default=die]\tpam_qstation.so\n");
            append(QStringLiteral("etc/pam.d/common-account"),
                   "account\trequired\t\t\tpam_qstation.so\n");
            append(QStringLiteral("etc/pam.d/common-session"),
                   "session\trequired\t\t\tpam_qstation.so\n");
        } else if (program == QLatin1String("smbpasswd"))
            samba.insert(argv.last());
        else if (program == QLatin1String("pdbedit")) {
            // One "name:1001:" line for each account smbpasswd was called for, in no fixed order
            // because samba is a set. Clearing that set is how a test makes the password look
            // lost.
            QByteArray listed;
            for (const QString& name : samba)
                listed += name.toUtf8() + ":1001:\n";
            return listed;
        }
        // Commands without a branch above, such as systemctl, succeed with no output and change no
        // file; a test sees them only in the recorded list.
        return QByteArray();
    }
    // The commands that change something (not the look-ups).
    QList<QStringList> changes() const
    {
        // Only pdbedit counts as a look-up. Another read-only command the set-up came to use would
        // have to be left out here too, or the expected list for a second run no longer matches.
        QList<QStringList> out;
        for (const QStringList& c : commands)
            if (c.value(0) != QLatin1String("pdbedit"))
                out.append(c);
        return out;
    }

    QList<QStringList> commands;
    QList<QByteArray> inputs;
    QSet<QString> samba;
    // Program name that run() answers with an error instead of acting on it; the error text is
    // built from this name.
    QString failing;

private:
    void append(const QString& file, const QByteArray& bytes)
    {
        // Opening for append creates the file but not its folder, so init() has to have made etc
        // and etc/pam.d first. A failed QVERIFY marks the running test as failed.
        QFile f(QDir(m_root).filePath(file));
        QVERIFY(f.open(QIODevice::Append));
        f.write(bytes);
    }
    QString m_root;
};

// Every file under a folder with its bytes and mode.
QMap<QString, QByteArray> snapshot(const QString& dir)
{
    QMap<QString, QByteArray> files;
    // Hidden and System are asked for so that dot files and odd entries are compared too. Folders
    // are not listed, so an empty one that is added or left behind makes no difference to a
    // snapshot.
    QDirIterator it(dir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        // The value is the mode in octal, a space, then the bytes: a plain file with mode 0644
        // starts with "100644 ". Since lstat looks at a link itself, a file replaced by a link
        // shows up in the type digits even where the bytes agree.
        files.insert(QDir(dir).relativeFilePath(path),
                     QByteArray::number(st.st_mode, 8) + ' ' + readFile(path));
    }
    return files;
}
// The same files, each with the same mode and bytes; the first that differs named.
bool sameTree(const QMap<QString, QByteArray>& actual, const QMap<QString, QByteArray>& expected)
{
    // QMap keeps its keys sorted, so the two lists compare equal whatever order the folders were
    // walked in. Once they are equal, the lookups below can't fall back to an empty default.
    if (actual.keys() != expected.keys()) {
        qWarning() << "files:" << actual.keys() << "expected:" << expected.keys();
        return false;
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (actual.value(it.key()) != it.value()) {
            qWarning() << it.key() << actual.value(it.key()) << "expected:" << it.value();
            return false;
        }
    }
    return true;
}
} // namespace

// Runs StationSetup against a temporary folder. Qt Test calls init() before each test function and
// each data row, so every one starts from fresh files, a fresh command recorder and a fresh
// counter folder; setup() then ties these to a StationSetup that the test may alter before calling
// apply(), states() or undo(). The station's files lie below root, the counter's below net and the
// password file beside both, so a snapshot of root covers the station alone.
class TestStationSetup : public QObject {
    Q_OBJECT
private slots:
    void init();
    void systemFiles_data();
    void systemFiles();
    void secondRunChangesNothingAndUndoPutsAllBack();
    void checkNamesWhatIsMissing_data();
    void checkNamesWhatIsMissing();
    void badInputTouchesNothing_data();
    void badInputTouchesNothing();
    void aFailedCommandSaysWhy();

private:
    QString at(const QString& relative) const { return m_dir->filePath(relative); }
    QString root() const { return at(QStringLiteral("root")); }
    QString registry() const
    {
        // COUNTER is the folder below net that m_counter is opened on, and the server name setup()
        // gives. The two have to agree for a registration to end up in this file.
        return DrivePaths(at(QStringLiteral("net/COUNTER/C")))
                   .toLocal(quendrix::win::serverFolder) +
               QStringLiteral("/commandServer/ComputersConect.inf");
    }
    StationSetup setup();

    // Has to be set before at(), root() or registry() is called, as all of them build their paths
    // from it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SystemStandIn> m_system;
    std::unique_ptr<quendrix::LocalShare> m_counter;
    quendrix::SystemClock m_clock;
    QList<QString> m_trees; // the drive C folders the tree step was given
};

void TestStationSetup::init()
{
    // Comes first because the paths below are built from the new folder. The old folder is deleted
    // by this assignment, while m_system and m_counter still point into it until they are replaced
    // further down.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QString r = root() + u'/';
    // Only root is listed, so the customers' account, the service's and the server's all have to
    // be created by the first run.
    writeFile(r + QStringLiteral("etc/passwd"), "root:x:0:0:root:/root:/bin/bash\n");
    writeFile(r + QStringLiteral("etc/samba/smb.conf"),
              "[global]\n   workgroup = WORKGROUP\n   map to guest = bad user\n\n"
              "[printers]\n   comment = All Printers\n");
    writeFile(r + QStringLiteral("etc/pam.d/common-session"),
              "session\trequired\tpam_unix.so\nsession\toptional\tpam_systemd.so\n");
    writeFile(r + QStringLiteral("etc/pam.d/common-auth"),
              "auth\t[success=1 default=ignore]\tpam_unix.so nullok\n");
    writeFile(r + QStringLiteral("etc/pam.d/common-account"),
              "account\t[success=1 new_authtok_reqd=done default=ignore]\tpam_unix.so\n");
    writeFile(r + QStringLiteral("etc/default/quendrix-stationd"), "COUNTER_SILENCE_MS=30000\n");
    writeFile(r + QStringLiteral("etc/cron.deny"), "daemon\n");
    QVERIFY(QDir().mkpath(r + QStringLiteral("run/systemd/system"))); // booted with systemd
    writeFile(registry(), "PC1\r\n");
    writeFile(at(QStringLiteral("password")), password + '\n');
    // Set explicitly, since a mode left to the umask could let the group or others read the file,
    // and apply() refuses such a password file.
    QVERIFY(QFile::setPermissions(at(QStringLiteral("password")),
                                  QFile::ReadOwner | QFile::WriteOwner));
    m_system = std::make_unique<SystemStandIn>(root());
    m_counter = std::make_unique<quendrix::LocalShare>(at(QStringLiteral("net")));
    m_trees.clear();
}

StationSetup TestStationSetup::setup()
{
    // The object returned borrows m_system, m_counter, m_clock and this, so it must not be used
    // beyond the test that asked for it.
    StationSetup s;
    s.root = root();
    s.server = QStringLiteral("COUNTER");
    s.kioskUser = QStringLiteral("kiosk");
    s.smbPasswordFile = at(QStringLiteral("password"));
    s.runner = m_system.get();
    // The real owners and modes need the accounts on this computer
    // (test_station_share proves them): here the folders only.
    s.applyTree = [this](const quendrix::setup::StationShare& share) {
        // Folder, station user and account in one string, for example ".../C quendrix-station
        // quendrix-server". The test checks the end of it, which leaves the temporary folder's
        // name out of the comparison.
        m_trees.append(share.driveC + u' ' + share.stationUser + u' ' + share.account);
        // The step reports by error text, where an empty string means success.
        return quendrix::setup::makeFoldersBelow(
                   share.driveC, DrivePaths(share.driveC).toLocal(quendrix::win::commandFolder))
            .error();
    };
    s.counter = m_counter.get();
    // A fixed name instead of this computer's own, so that the register can be compared exactly:
    // PC1 from init(), then PC7.
    s.computerName = [] { return QStringLiteral("PC7"); };
    s.clock = &m_clock;
    return s;
}

void TestStationSetup::systemFiles_data()
{
    // "has" lists pieces the file must contain after apply(), "hasNot" pieces it must not. A piece
    // spanning several lines also proves their order and that nothing was put between them.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("before"); // <missing>: no file
    QTest::addColumn<QByteArrayList>("has");
    QTest::addColumn<QByteArrayList>("hasNot");
    const QByteArray debianSmb = "[global]\n   workgroup = WORKGROUP\n   map to guest = Bad User\n"
                                 "   log file = /var/log/samba/log.%m\n\n[printers]\n"
                                 "   comment = All Printers\n";
    // The long piece shows the guest line changed where it stood, with its neighbours untouched.
    // The include is looked for separately, with a line break in front so that it starts a line.
    QTest::newRow("smb.conf: guests refused, the section included at the end")
        << u"etc/samba/smb.conf"_s << debianSmb
        << QByteArrayList{"[global]\n   workgroup = WORKGROUP\n   map to guest = never\n   log "
                          "file = /var/log/samba/log.%m\n\n[printers]\n",
                          "\ninclude = /etc/samba/quendrix-station.conf\n"}
        << QByteArrayList{"Bad User"};
    // The new line belongs after the last setting of [global] and before the blank line; put any
    // later it would fall under [homes].
    QTest::newRow("smb.conf: no guest line, one added in [global]")
        << u"etc/samba/smb.conf"_s
        << QByteArray("[global]\n   workgroup = X\n\n[homes]\n   x = y\n")
        << QByteArrayList{"[global]\n   workgroup = X\n   map to guest = never\n\n[homes]\n"}
        << QByteArrayList{};
    QTest::newRow("smb.conf: none yet")
        << u"etc/samba/smb.conf"_s << none
        << QByteArrayList{"[global]\n   map to guest = never\n",
                          "include = /etc/samba/quendrix-station.conf\n"}
        << QByteArrayList{};
    QTest::newRow("the share's section")
        << u"etc/samba/quendrix-station.conf"_s << none
        << QByteArrayList{"valid users = quendrix-server", "veto files = /s4.inf/"}
        << QByteArrayList{"kiosk"};
    QTest::newRow("the service's settings: the account set, other lines kept")
        << u"etc/default/quendrix-stationd"_s
        << QByteArray("COUNTER_SILENCE_MS=30000\nKIOSK_USER=guest\n")
        << QByteArrayList{"COUNTER_SILENCE_MS=30000\nKIOSK_USER=kiosk\n"}
        << QByteArrayList{"guest"};
    // The leading line breaks matter: without one, "allow-guest=false" would already be found
    // inside "greeter-allow-guest=false", and a lost setting would go unnoticed.
    QTest::newRow("LightDM: automatic login, no guest")
        << u"etc/lightdm/lightdm.conf.d/50-quendrix-station.conf"_s << none
        << QByteArrayList{"[Seat:*]\n", "\nautologin-user=kiosk\n", "\nallow-guest=false\n",
                          "\ngreeter-allow-guest=false\n"}
        << QByteArrayList{};
    // The unwanted piece is "guest" with a line end. Plain "guest" would also match the
    // allow-guest lines that belong in the file.
    QTest::newRow("LightDM: a file of an earlier run for another account")
        << u"etc/lightdm/lightdm.conf.d/50-quendrix-station.conf"_s
        << QByteArray("[Seat:*]\nautologin-user=guest\n")
        << QByteArrayList{"\nautologin-user=kiosk\n"} << QByteArrayList{"guest\n"};
    QTest::newRow("LightDM: a hung stop ended after 10 s")
        << u"etc/systemd/system/lightdm.service.d/50-quendrix-station.conf"_s << none
        << QByteArrayList{"\n[Service]\nTimeoutStopSec=10\n"} << QByteArrayList{};
    QTest::newRow("X: no console switch, no zap")
        << u"etc/X11/xorg.conf.d/50-quendrix-station.conf"_s << none
        << QByteArrayList{"Section \"ServerFlags\"\n", "Option \"DontVTSwitch\" \"true\"\n",
                          "Option \"DontZap\" \"true\"\n"}
        << QByteArrayList{};
    QTest::newRow("logind: no getty on a console")
        << u"etc/systemd/logind.conf.d/50-quendrix-station.conf"_s << none
        << QByteArrayList{"[Login]\n", "\nNAutoVTs=0\n", "\nReserveVT=0\n"} << QByteArrayList{};
    QTest::newRow("cron.deny: names kept") << u"etc/cron.deny"_s << QByteArray("daemon\n")
                                           << QByteArrayList{"daemon\nkiosk\n"} << QByteArrayList{};
    QTest::newRow("at.deny: made")
        << u"etc/at.deny"_s << none << QByteArrayList{"kiosk\n"} << QByteArrayList{};
}

void TestStationSetup::systemFiles()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, before);
    QFETCH(QByteArrayList, has);
    QFETCH(QByteArrayList, hasNot);
    const QString path = QDir(root()).filePath(file);
    // init() has already written some of these files, so a row that starts with none needs the
    // file taken away. Where there is nothing to remove, the result is of no interest.
    QFile::remove(path);
    if (before != none)
        writeFile(path, before);
    StationSetup s = setup();
    const Result<> first = s.apply();
    QVERIFY2(first.ok(), qPrintable(first.error()));
    const QByteArray after = readFile(path);
    for (const QByteArray& part : has)
        QVERIFY2(after.contains(part), after.constData());
    for (const QByteArray& part : hasNot)
        QVERIFY2(!after.contains(part), after.constData());
    // Again: the same bytes, and the original is still the one kept.
    QVERIFY(s.apply().ok());
    QCOMPARE(readFile(path), after);
    QVERIFY(s.undo().ok());
    // After two runs the undo still has to give the bytes from before the first. Had the second
    // run kept its own input as the original, the already changed file would come back here.
    QCOMPARE(readFile(path), before);
    const QFileInfo info(path);
    // Anything named like the file plus a dot and more, such as a kept original, must be gone
    // after the undo, hidden files included.
    const QStringList beside =
        info.dir().entryList({info.fileName() + QStringLiteral(".*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(beside, QStringList());
}

void TestStationSetup::secondRunChangesNothingAndUndoPutsAllBack()
{
    const auto pristine = snapshot(root());
    StationSetup s = setup();
    const Result<> first = s.apply();
    QVERIFY2(first.ok(), qPrintable(first.error()));
    const QList<QStringList> firstRun = m_system->changes();
    // Compares whole word lists, so a changed option or a different order of options counts as
    // another command. Exactly one match is wanted: zero means a skipped step, two a repeated one.
    const auto once = [&](const QStringList& command) { return firstRun.count(command) == 1; };
    QVERIFY(once(words("useradd --create-home --user-group --shell /bin/bash kiosk")));
    QVERIFY(once(words("adduser --system --group --quiet --home /var/lib/quendrix-station "
                       "--no-create-home quendrix-station")));
    QVERIFY(once(words(
        "adduser --system --group --quiet --home /nonexistent --no-create-home quendrix-server")));
    QVERIFY(once(words("pam-auth-update --enable quendrix")));
    QVERIFY(once(words("systemctl reload-or-restart smbd")));
    QVERIFY(once(words("systemctl restart quendrix-stationd")));
    // The display manager's drop-in is read at systemd's reload.
    QVERIFY(once(words("systemctl daemon-reload")));
    // The password reaches smbpasswd on its standard input only.
    const qsizetype set = m_system->commands.indexOf(words("smbpasswd -a -s quendrix-server"));
    QVERIFY(set >= 0);
    // With -s smbpasswd reads the new password and its repetition from standard input, hence two
    // lines. The line end in the password file is not part of the password.
    QCOMPARE(m_system->inputs.at(set), password + '\n' + password + '\n');
    for (const QStringList& c : m_system->commands)
        QVERIFY(!c.join(u' ').contains(QString::fromUtf8(password)));
    // The tree for the service's account and the server's, never the kiosk's.
    QVERIFY(!m_trees.isEmpty());
    for (const QString& tree : m_trees)
        QVERIFY(tree.endsWith(QLatin1String(" quendrix-station quendrix-server")));
    // This file is on the counter's side, outside root, so the snapshots don't cover it and it is
    // compared by itself here and after the second run.
    QCOMPARE(readFile(registry()), QByteArray("PC1\r\nPC7\r\n"));
    const QString choice = DrivePaths(root() + QStringLiteral("/var/lib/quendrix-station/C"))
                               .toLocal(quendrix::win::serverChoiceFile);
    QCOMPARE(readFile(choice), QByteArray("\\\\COUNTER\r\n"));
    for (const StationSetup::State& state : s.states())
        QVERIFY2(state.ok, qPrintable(state.what));

    // Again: no file changes, the station is not listed twice, and only the
    // password is set again (a changed password file takes effect).
    const auto applied = snapshot(root());
    // Leaves only the second run's commands for changes(). The inputs are not cleared, so from
    // here on the two lists no longer match by index.
    m_system->commands.clear();
    QVERIFY(s.apply().ok());
    QVERIFY(sameTree(snapshot(root()), applied));
    QCOMPARE(readFile(registry()), QByteArray("PC1\r\nPC7\r\n"));
    QCOMPARE(m_system->changes(), QList<QStringList>{words("smbpasswd -a -s quendrix-server")});

    // Undone: every file as it was, byte for byte and mode for mode; what is
    // not undone (accounts, PAM profile, server choice file) is said in the
    // header and left out here.
    QVERIFY(s.undo().ok());
    // The four files below get their pristine entries back in the map, not on disk, so sameTree
    // passes over whatever the commands added to them. An entry that had vanished would be filled
    // in as well and not be noticed.
    auto undone = snapshot(root());
    for (const QString& kept :
         {QStringLiteral("etc/passwd"), QStringLiteral("etc/pam.d/common-auth"),
          QStringLiteral("etc/pam.d/common-account"), QStringLiteral("etc/pam.d/common-session")})
        undone[kept] = pristine.value(kept);
    const QString choiceKept = QDir(root()).relativeFilePath(choice);
    // A count of 1 proves that the server choice file is still there after the undo; it then has
    // to leave the map because the pristine tree never had it.
    QVERIFY(undone.remove(choiceKept) == 1);
    QVERIFY(sameTree(undone, pristine));
}

void TestStationSetup::checkNamesWhatIsMissing_data()
{
    QTest::addColumn<QString>("file");     // empty: Samba forgets the password
    QTest::addColumn<QByteArray>("bytes"); // <missing>: removed
    QTest::addColumn<int>("item");
    // A row may spoil one item only, since the test wants exactly that one reported. The other two
    // accounts are therefore kept in the file here, as the include line is in the smb.conf row.
    QTest::newRow("customers' account gone")
        << u"etc/passwd"_s
        << QByteArray("root:x:0:0::/:/bin/sh\nquendrix-station:x:1:1::/:/bin/sh\n"
                      "quendrix-server:x:2:2::/:/bin/sh\n")
        << int(Item::KioskAccount);
    QTest::newRow("no Samba password") << QString() << QByteArray() << int(Item::SambaPassword);
    QTest::newRow("guests mapped again")
        << u"etc/samba/smb.conf"_s
        << QByteArray("[global]\n   map to guest = bad user\n"
                      "include = /etc/samba/quendrix-station.conf\n")
        << int(Item::SambaGlobal);
    QTest::newRow("section edited")
        << u"etc/samba/quendrix-station.conf"_s << QByteArray("[C]\n   guest ok = yes\n")
        << int(Item::ShareSection);
    QTest::newRow("service's account changed")
        << u"etc/default/quendrix-stationd"_s << QByteArray("KIOSK_USER=other\n")
        << int(Item::ServiceSettings);
    // Neither a similar module name nor the right name in a commented line may pass for the module
    // being in use.
    QTest::newRow("PAM module left out, or named as pam-auth-update mangles it")
        << u"etc/pam.d/common-account"_s
        << QByteArray("account required pam_qu0rix.so\n#account required pam_qstation.so\n")
        << int(Item::PamAccount);
    QTest::newRow("no card at the greeter")
        << u"etc/pam.d/common-auth"_s << QByteArray("auth [success=1 default=ignore] pam_unix.so\n")
        << int(Item::PamAuth);
    QTest::newRow("the display manager's stop unbounded again")
        << u"etc/systemd/system/lightdm.service.d/50-quendrix-station.conf"_s
        << QByteArray("[Service]\nTimeoutStopSec=infinity\n") << int(Item::DisplayManagerStop);
    QTest::newRow("no fresh home")
        << u"etc/pam.d/common-session"_s << QByteArray("session optional pam_systemd.so\n")
        << int(Item::PamSession);
    QTest::newRow("no automatic login")
        << u"etc/lightdm/lightdm.conf.d/50-quendrix-station.conf"_s << none << int(Item::AutoLogin);
    QTest::newRow("console switching back")
        << u"etc/X11/xorg.conf.d/50-quendrix-station.conf"_s << none << int(Item::NoConsoleInX);
    QTest::newRow("gettys back") << u"etc/systemd/logind.conf.d/50-quendrix-station.conf"_s << none
                                 << int(Item::NoConsoleInLogind);
    QTest::newRow("cron allowed again")
        << u"etc/cron.deny"_s << QByteArray("daemon\n") << int(Item::CronDenied);
    // Where at.allow exists, at goes by that list and ignores at.deny, so the entry made in
    // at.deny no longer keeps the account out.
    QTest::newRow("at.allow names the account")
        << u"etc/at.allow"_s << QByteArray("kiosk\n") << int(Item::AtNotAllowed);
    QTest::newRow("another counter chosen")
        << u"var/lib/quendrix-station/C/Program Files/Vorlandix/QuendrixNet/s4.inf"_s
        << QByteArray("\\\\OTHER\r\n") << int(Item::Registered);
}

void TestStationSetup::checkNamesWhatIsMissing()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, item);
    StationSetup s = setup();
    QVERIFY(s.apply().ok());
    // The Samba password is in no file below root, so this row empties the set pdbedit reports
    // from.
    if (file.isEmpty())
        m_system->samba.clear();
    else if (bytes == none)
        QVERIFY(QFile::remove(QDir(root()).filePath(file)));
    else
        writeFile(QDir(root()).filePath(file), bytes);
    QList<int> notOk;
    for (const StationSetup::State& state : s.states()) {
        if (!state.ok) {
            notOk.append(int(state.item));
            QVERIFY(!state.todo.isEmpty());
        }
    }
    // Compares the full list, so the test fails both when the spoiled item is not noticed and when
    // a healthy one is reported with it.
    QCOMPARE(notOk, QList<int>{item});
}

void TestStationSetup::badInputTouchesNothing_data()
{
    QTest::addColumn<QString>("kiosk");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QByteArray>("passwordFile"); // <missing>: no file
    QTest::addColumn<int>("passwordMode");
    QTest::addColumn<QString>("why");
    // The table carries the permission bits as an int; the test turns them back into
    // QFile::Permissions before setting them.
    const int ownerOnly = int(QFile::ReadOwner | QFile::WriteOwner);
    const QByteArray fine("secret-pw-7\n");
    // Handed on to useradd, a name that starts with dashes would be read as an option instead of
    // an account.
    QTest::newRow("kiosk name that is an option")
        << u"--check"_s << u"COUNTER"_s << fine << ownerOnly << u"not an account name"_s;
    QTest::newRow("kiosk name with a line break")
        << u"kiosk\nroot"_s << u"COUNTER"_s << fine << ownerOnly << u"not an account name"_s;
    QTest::newRow("kiosk is the service's account")
        << u"quendrix-station"_s << u"COUNTER"_s << fine << ownerOnly << u"quendrix-station"_s;
    QTest::newRow("kiosk is the server's account")
        << u"quendrix-server"_s << u"COUNTER"_s << fine << ownerOnly << u"quendrix-server"_s;
    QTest::newRow("kiosk is root") << u"root"_s << u"COUNTER"_s << fine << ownerOnly << u"root"_s;
    QTest::newRow("no server") << u"kiosk"_s << u""_s << fine << ownerOnly << u"computer name"_s;
    QTest::newRow("server name with a path")
        << u"kiosk"_s << u"..\\X"_s << fine << ownerOnly << u"computer name"_s;
    QTest::newRow("password file missing")
        << u"kiosk"_s << u"COUNTER"_s << none << ownerOnly << u"is not there"_s;
    QTest::newRow("password file readable by others")
        << u"kiosk"_s << u"COUNTER"_s << fine << int(ownerOnly | QFile::ReadOther)
        << u"chmod 600"_s;
    QTest::newRow("password file readable by the group")
        << u"kiosk"_s << u"COUNTER"_s << fine << int(ownerOnly | QFile::ReadGroup)
        << u"chmod 600"_s;
    // A lone line end is not a password: the file has one byte and still counts as empty.
    QTest::newRow("password file empty")
        << u"kiosk"_s << u"COUNTER"_s << QByteArray("\n") << ownerOnly << u"no password"_s;
}

void TestStationSetup::badInputTouchesNothing()
{
    QFETCH(QString, kiosk);
    QFETCH(QString, server);
    QFETCH(QByteArray, passwordFile);
    QFETCH(int, passwordMode);
    QFETCH(QString, why);
    const QString file = at(QStringLiteral("password"));
    QFile::remove(file);
    if (passwordFile != none) {
        writeFile(file, passwordFile);
        QVERIFY(QFile::setPermissions(file, QFile::Permissions(passwordMode)));
    }
    // Taken once the password file is as the row wants it. That file lies outside root, so it
    // doesn't show up in either snapshot.
    const auto before = snapshot(root());
    StationSetup s = setup();
    s.kioskUser = kiosk;
    s.server = server;
    const Result<> applied = s.apply();
    QVERIFY(!applied.ok());
    QVERIFY2(applied.error().contains(why), qPrintable(applied.error()));
    QVERIFY(!applied.error().contains(QLatin1String("secret-pw-7")));
    // Looks at all recorded commands, not at changes(), so even a pdbedit look-up before the input
    // is checked would fail the test.
    QCOMPARE(m_system->commands, QList<QStringList>());
    QVERIFY(sameTree(snapshot(root()), before));
    QCOMPARE(readFile(registry()), QByteArray("PC1\r\n"));
}

void TestStationSetup::aFailedCommandSaysWhy()
{
    m_system->failing = QStringLiteral("smbpasswd");
    StationSetup s = setup();
    const Result<> applied = s.apply();
    QVERIFY(!applied.ok());
    // The runner's text has to come through unaltered, with nothing put in front of it or after
    // it.
    QCOMPARE(applied.error(), QStringLiteral("smbpasswd: exit status 1: it broke"));
    // Nothing after the failed step: no register with the counter.
    QCOMPARE(readFile(registry()), QByteArray("PC1\r\n"));
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestStationSetup)
#include "TestStationSetup.moc"
