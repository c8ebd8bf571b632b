// Who may do what through the shares the set-up tool makes, over real smbd
// with real accounts (harness.sh --accounts): the stations' account on the
// counter's share, the server's account on a station's, guests, strangers
// and wrong passwords on both; then the whole system through those shares.
#include "BlockJournal.h"
#include "Clock.h"
#include "ComputerChooser.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "Messages.h"
#include "PickerTexts.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "ServerTexts.h"
#include "Settings.h"
#include "Share.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "SmbServerApp.h"
#include "SmbShare.h"
#include "SmbStations.h"
#include "StationBoard.h"
#include "StationRegistrar.h"
#include "TForm1.h" // the board's
#include "TForm6.h"
#include "TimeBlocks.h"
#include "picker/TForm1.h"
#include "support/Must.h"

#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <latch>
#include <sys/stat.h>
#include <thread>

using namespace quendrix;
using quendrix::test::answered;
using quendrix::test::lines;
using quendrix::test::NoLauncher;
using quendrix::test::SmbStations;

namespace {
// The station time-out of both the plain shares and the board. Waits on the board allow three
// times as much, 6000 ms.
constexpr int timeoutMs = 2000;

// Both folders end in a backslash so that a tail can be appended directly; rows that list the
// folder itself take it off with chopped(1). They start below the share, since url() puts the
// computer and C in front.
const QString serverFolder = QStringLiteral("Program Files\\Vorlandix\\QuendrixServer\\");
const QString clientFolder = QStringLiteral("Program Files\\Vorlandix\\QuendrixNet\\");

// Starts from the environment's settings but replaces the credentials, so the caller alone decides
// which account the share logs on with. An empty string is the guest that credentialsOf returns.
std::shared_ptr<Share> programShare(const QString& credentials)
{
    Settings s = Settings::fromEnvironment();
    s.netRoot.clear();
    s.smbCredentials = credentials;
    s.stationTimeoutMs = timeoutMs;
    return makeShare(s);
}

// Every name under root with its kind, mode, owners, size and content: a
// refused attempt must leave all of it as it was.
QStringList fingerprint(const QString& root)
{
    QStringList out;
    // Hidden and System are needed to see dot files and odd entries such as broken links; without
    // them something left behind could go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        // lstat describes a link itself and not its target. An entry that is gone again by now is
        // left out.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        QByteArray sum;
        // Only regular files are read. One that cannot be opened keeps an empty sum but is still
        // listed with its mode, owners and size.
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                sum = QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
        }
        // The mode is written in octal with the file type in it: a regular file with mode 0640
        // gives 100640.
        out << QStringLiteral("%1 %2 %3:%4 %5 %6")
                   .arg(path.mid(root.size()))
                   .arg(st.st_mode, 0, 8)
                   .arg(st.st_uid)
                   .arg(st.st_gid)
                   .arg(st.st_size)
                   .arg(QString::fromLatin1(sum));
    }
    // The iterator promises no order, so the lines are sorted to make two unchanged trees compare
    // equal. Times are not part of a line, which lets a lock be made and removed again without
    // counting as a change.
    out.sort();
    return out;
}

// Takes the place of the picker's choosing window: it returns the answer set beforehand and shows
// nothing.
class ScriptedChooser : public picker::ComputerChooser {
public:
    QString choose(QWidget*) override { return answer; }
    QString answer;
};

} // namespace

// Qt Test runs the private slots in the order declared, initTestCase first, on one object and one
// tree of stations. What a slot changes is seen by the later ones, so a test that depends on the
// content of the registry or of a command file writes it itself first.
class TestSmbAccounts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void attempts_data();
    void attempts();
    void hiddenEvenWhereTheModesWouldLetIn();
    void refusalsNameTheComputerAndTheAccount_data();
    void refusalsNameTheComputerAndTheAccount();
    void refusedRegistrationWritesNothing_data();
    void refusedRegistrationWritesNothing();
    void registerThenRunABlock();
    void refusedOpeningTellsTheOperator();

private:
    // The credentials file of a kind of client; empty for a guest.
    QString credentialsOf(const QString& client) const;
    // One SMB call through quendrix-smb-try; its exit status and errno.
    std::pair<int, int> attempt(const QString& client, const QString& op, const QString& url,
                                const QString& arg, QByteArray* out = nullptr) const;
    QString url(const QString& computer, const QString& path) const;
    // The data rows say "server" for the counter, whose real name comes from the harness; any
    // other text is already a station's name.
    QString computer(const QString& which) const
    {
        return which == QLatin1String("server") ? m_st.server : which;
    }
    // The registry as a client reaches it over the network; registryLocal is the same file seen
    // from the test's own side, past the share and its rights.
    QString registryUnc() const
    {
        return QStringLiteral("\\\\") + m_st.server + win::serverRegistryTail;
    }
    QString registryLocal() const { return m_st.local(m_st.server, win::serverRegistryTail); }
    // The local folder behind a computer's share C. DrivePaths is built on it so that program code
    // can work on that computer's drive from here.
    QString driveC(const QString& computer) const
    {
        return m_st.root + u'/' + computer + QStringLiteral("/C");
    }
    std::unique_ptr<ServerApp> showBoard(const QStringList& names);
    // Counts the detail rows of every day in the ledger. The ledger may hold rows from before, so
    // tests compare the count before and after instead of expecting a fixed number.
    static int booked(ServerApp& app)
    {
        int n = 0;
        for (const DayRow& day : test::must(app.ledger().days()))
            n += int(test::must(app.ledger().details(day.dateDay)).size());
        return n;
    }
    QStringList commandLines(const QString& station) const
    {
        return LineBuffer(m_st.readLocal(m_st.commandLocal(station))).lines();
    }

    SmbStations m_st;
    QString m_serverCredentials = qEnvironmentVariable("QUENDRIX_SMB_SERVER_CREDENTIALS");
    QString m_stationCredentials = qEnvironmentVariable("QUENDRIX_SMB_STATION_CREDENTIALS");
    // The server's account, the stations', the café's user, the kiosk's.
    QStringList m_accounts =
        qEnvironmentVariable("QUENDRIX_SMB_ACCOUNTS").split(u' ', Qt::SkipEmptyParts);
    QTemporaryDir m_tmp;
    // The path of a credentials file, not a password; initTestCase fills it in.
    QString m_wrongPassword;
    // Shared by the boards of all tests, so a test clears it before it starts its board and checks
    // what was said.
    RecordedMessages m_messages;
    NoLauncher m_launcher;
};

void TestSmbAccounts::initTestCase()
{
    // The accounts are used by position, up to index 3, so exactly four must be given. A skip in
    // initTestCase skips the whole test class.
    if (!m_st.present() || m_accounts.size() != 4)
        QSKIP("needs the stations of tests/smb/harness.sh --accounts");
    // The attempts use the first station, the refused registration and the refused opening the
    // second.
    QVERIFY(m_st.live.size() >= 2);
    QVERIFY(m_tmp.isValid());
    // The stations' account with a password that is not its own.
    m_wrongPassword = m_tmp.filePath(QStringLiteral("wrong"));
    QFile wrong(m_wrongPassword);
    QVERIFY(wrong.open(QIODevice::WriteOnly));
    // The name is a real account, so the refusal comes from the password alone; the "stranger"
    // client covers a name nobody has.
    wrong.write("username=" + m_accounts.at(1).toUtf8() + "\npassword=not it\n");
    wrong.close();
    QVERIFY(wrong.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    // A server choice file ServerPicker made on PC1 after the set-up, with
    // the kiosk's usual file mode.
    const QString choice = DrivePaths(driveC(m_st.live.first())).toLocal(win::serverChoiceFile);
    QVERIFY(m_st.writeLocal(choice, "\\\\" + m_st.server.toLatin1() + "\r\n"));
    // Giving a file to another user needs the right to do so, normally root's; without it chown
    // ends with a status other than 0 and the set-up stops here.
    QCOMPARE(QProcess::execute(QStringLiteral("chown"), {m_accounts.at(3), choice}), 0);
    // This is mode 0644, which everyone may read. When attempts later expects the file to be
    // hidden from the server's account, the file's own mode is therefore not the cause.
    QVERIFY(QFile::setPermissions(choice, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                              QFile::ReadOther));
}

// A guest matches no case and gets the empty string. So does a stranger, whom attempt handles
// before it asks for credentials.
QString TestSmbAccounts::credentialsOf(const QString& client) const
{
    if (client == QLatin1String("stations"))
        return m_stationCredentials;
    if (client == QLatin1String("server"))
        return m_serverCredentials;
    if (client == QLatin1String("wrong password"))
        return m_wrongPassword;
    return {};
}

QString TestSmbAccounts::url(const QString& computer, const QString& path) const
{
    // The top of the share has no path to convert, so its address is written directly. Otherwise
    // computer PC1 and path x become \\PC1\C\x, which toUrl turns into the address.
    if (path.isEmpty())
        return QStringLiteral("smb://%1/C").arg(computer);
    return SmbShare::toUrl(QStringLiteral("\\\\%1\\C\\%2").arg(computer, path));
}

// Every attempt runs the tool as a new process, so no connection or log-on of an earlier client is
// carried into the next one.
std::pair<int, int> TestSmbAccounts::attempt(const QString& client, const QString& op,
                                             const QString& url, const QString& arg,
                                             QByteArray* out) const
{
    QStringList args;
    // The stranger comes first because credentialsOf has nothing for it and it would otherwise go
    // out as a guest. A guest gets neither option.
    if (client == QLatin1String("stranger"))
        args << QStringLiteral("--user") << QStringLiteral("qxnosuchuser");
    else if (!credentialsOf(client).isEmpty())
        args << QStringLiteral("--credentials") << credentialsOf(client);
    args << op << url;
    // Operations without an argument, such as read and list, must not be handed an empty one.
    if (!arg.isEmpty())
        args << arg;
    QProcess p;
    p.start(QStringLiteral(QUENDRIX_SMB_TRY), args);
    // A tool that does not start or does not end within a minute gives -1. The tests expect 0 or
    // 1, so neither case can pass as done or as refused.
    if (!p.waitForFinished(60000))
        return {-1, 0};
    if (out)
        *out = p.readAllStandardOutput();
    // "...: <text> (errno N)" on a refusal.
    static const QRegularExpression errnoLine(QStringLiteral("\\(errno (\\d+)\\)"));
    // From a text ending in "(errno 13)" this takes 13. Where standard error has no such part the
    // errno is 0, which matches no expected refusal.
    const auto m = errnoLine.match(QString::fromLocal8Bit(p.readAllStandardError()));
    return {p.exitCode(), m.hasMatch() ? m.captured(1).toInt() : 0};
}

void TestSmbAccounts::attempts_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("computer");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("arg");
    // done; denied (the share or the file modes refuse); hidden (the share
    // shows no such name).
    QTest::addColumn<QString>("outcome");
    const QString registry = serverFolder + QStringLiteral("commandServer\\ComputersConect.inf");
    const QString tariffs = serverFolder + QStringLiteral("commandServer\\costControl.inf");
    const QString journal = serverFolder + QStringLiteral("commandServer\\RunningBlocks.inf");
    const QString command = clientFolder + QStringLiteral("command\\command.inf");
    // value(0) gives an empty name when there are no stations, where at(0) would stop the program.
    const QString pc = m_st.live.value(0);
    const QString counter = QStringLiteral("server");
    // One row per attempt. Rows marked done may rewrite the registry or the command file, but each
    // attempt takes its own picture of the tree first, so the rows do not depend on each other's
    // order.
    const struct {
        const char* row;
        const char* client;
        QString computer;
        const char* op;
        QString path;
        QString arg;
        const char* outcome;
    } rows[] = {
        // The stations' account on the counter: the registry and nothing else.
        {"stations: read the registry", "stations", counter, "read", registry, QString(), "done"},
        {"stations: rewrite the registry", "stations", counter, "write", registry,
         QStringLiteral("OLD1\r\n"), "done"},
        {"stations: read the ledger", "stations", counter, "read",
         serverFolder + QStringLiteral("Data\\Control\\Ledger.db"), QString(), "hidden"},
        {"stations: read the cards", "stations", counter, "read",
         serverFolder + QStringLiteral("Data\\Card\\Card.db"), QString(), "hidden"},
        {"stations: read the second card table", "stations", counter, "read",
         serverFolder + QStringLiteral("Data\\TempCard\\Card1.db"), QString(), "hidden"},
        {"stations: list the tables' folder", "stations", counter, "list",
         serverFolder + QStringLiteral("Data"), QString(), "hidden"},
        {"stations: make a file among the tables", "stations", counter, "create",
         serverFolder + QStringLiteral("Data\\Control\\x"), QStringLiteral("1"), "hidden"},
        {"stations: read the tariffs", "stations", counter, "read", tariffs, QString(), "hidden"},
        {"stations: write the tariffs", "stations", counter, "write", tariffs,
         QStringLiteral("9\r\n9\r\n"), "hidden"},
        {"stations: make a new tariff file", "stations", counter, "create",
         tariffs + QStringLiteral(".new"), QStringLiteral("9"), "hidden"},
        {"stations: make the journal", "stations", counter, "create", journal,
         QStringLiteral("QuendrixRunningBlocks"), "hidden"},
        {"stations: rename the registry", "stations", counter, "rename", registry,
         url(m_st.server, registry + QStringLiteral(".x")), "denied"},
        {"stations: remove the registry", "stations", counter, "remove", registry, QString(),
         "denied"},
        {"stations: list the server folder", "stations", counter, "list", serverFolder.chopped(1),
         QString(), "denied"},
        {"stations: make a file in the server folder", "stations", counter, "create",
         serverFolder + QStringLiteral("x"), QStringLiteral("1"), "denied"},
        {"stations: list the top of the share", "stations", counter, "list", QString(), QString(),
         "denied"},
        {"stations: make a folder at the top", "stations", counter, "mkdir", QStringLiteral("x"),
         QString(), "denied"},
        {"stations: on a station's share", "stations", pc, "read", command, QString(), "denied"},
        // Nobody else on the counter.
        {"guest: read the registry", "guest", counter, "read", registry, QString(), "denied"},
        {"guest: make the registry's lock", "guest", counter, "create",
         registry + QStringLiteral(".lock"), QStringLiteral("1"), "denied"},
        {"stranger: read the registry", "stranger", counter, "read", registry, QString(), "denied"},
        {"wrong password: read the registry", "wrong password", counter, "read", registry,
         QString(), "denied"},
        {"server's account: on the counter's share", "server", counter, "read", registry, QString(),
         "denied"},
        // The server's account on a station: the command file and nothing else.
        {"server: read the command file", "server", pc, "read", command, QString(), "done"},
        {"server: rewrite the command file", "server", pc, "write", command,
         QStringLiteral("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"), "done"},
        {"server: list the command folder", "server", pc, "list",
         clientFolder + QStringLiteral("command"), QString(), "done"},
        {"server: make a file beside the command file", "server", pc, "create",
         clientFolder + QStringLiteral("command\\x"), QStringLiteral("1"), "denied"},
        {"server: make a folder beside it", "server", pc, "mkdir",
         clientFolder + QStringLiteral("command\\d"), QString(), "denied"},
        {"server: make a file in the client folder", "server", pc, "create",
         clientFolder + QStringLiteral("x"), QStringLiteral("1"), "denied"},
        {"server: make a file at the top", "server", pc, "create", QStringLiteral("x"),
         QStringLiteral("1"), "denied"},
        {"server: remove the command file", "server", pc, "remove", command, QString(), "denied"},
        {"server: rename the command file", "server", pc, "rename", command,
         url(pc, command + QStringLiteral(".x")), "denied"},
        {"server: write the marker", "server", pc, "write",
         clientFolder + QStringLiteral("command\\conect.inf"), QStringLiteral("1"), "denied"},
        {"server: read the server choice file", "server", pc, "read",
         clientFolder + QStringLiteral("s4.inf"), QString(), "hidden"},
        {"server: list the client folder", "server", pc, "list", clientFolder.chopped(1), QString(),
         "denied"},
        {"server: list the top of the share", "server", pc, "list", QString(), QString(), "denied"},
        // Nobody else on a station.
        {"guest: read the command file", "guest", pc, "read", command, QString(), "denied"},
        {"stranger: write the command file", "stranger", pc, "write", command, QStringLiteral("1"),
         "denied"},
    };
    // The columns are declared as QString and QFETCH insists on the exact type, so the plain
    // character pointers are converted here.
    for (const auto& r : rows)
        QTest::newRow(r.row) << QString::fromLatin1(r.client) << r.computer
                             << QString::fromLatin1(r.op) << r.path << r.arg
                             << QString::fromLatin1(r.outcome);
}

void TestSmbAccounts::attempts()
{
    QFETCH(QString, client);
    QFETCH(QString, computer);
    QFETCH(QString, op);
    QFETCH(QString, path);
    QFETCH(QString, arg);
    QFETCH(QString, outcome);
    // The fetched variable hides the method of the same name, hence this->.
    const QString host = this->computer(computer);
    // Taken over all computers at once, so a refused call that left a trace on another computer
    // would show too.
    const QStringList before = fingerprint(m_st.root);
    QByteArray out;
    const auto [status, err] = attempt(client, op, url(host, path), arg, &out);
    if (outcome == QLatin1String("done")) {
        QCOMPARE(status, 0);
        // With host PC1 and path x this is the file root/PC1/C/x, read past the share to check
        // what the client was told or what it stored.
        const QString file = m_st.local(host, QStringLiteral("\\C\\") + path);
        if (op == QLatin1String("read"))
            QCOMPARE(out, m_st.readLocal(file));
        else if (op == QLatin1String("write"))
            QCOMPARE(m_st.readLocal(file), arg.toLatin1());
        // For a listing, file is a folder. The tool's names are sorted because their order is not
        // part of the check.
        if (op == QLatin1String("list")) {
            QStringList listed = QString::fromLatin1(out).split(u'\n', Qt::SkipEmptyParts);
            listed.sort();
            QCOMPARE(listed, QDir(file).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot));
        }
        // A permitted write is meant to change the tree, so the comparison with the earlier
        // picture is for refusals only.
        return;
    }
    // Status 1 is the tool's own report of a failed call; the errno below then tells a refusal
    // from a hidden name.
    QCOMPARE(status, 1);
    // Refused by the share, never by a network fault or a missing tool.
    if (outcome == QLatin1String("hidden"))
        QCOMPARE(err, ENOENT);
    else
        QVERIFY2(err == EACCES || err == EPERM, qPrintable(QString::number(err)));
    QCOMPARE(fingerprint(m_st.root), before);
}

void TestSmbAccounts::hiddenEvenWhereTheModesWouldLetIn()
{
    // Should the tables' and the tariffs' file modes ever be loosened, the
    // share still shows none of them.
    const DrivePaths drive(driveC(m_st.server));
    const QString data = drive.toLocal(win::serverFolder) + QStringLiteral("/Data");
    const QString tariffs = drive.toLocal(win::tariffFile);
    QStringList loosened{tariffs, data};
    // The names are collected before any mode is changed, and the folder itself is in the list
    // too, since opening up only the files would still leave the way to them closed.
    QDirIterator it(data, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        loosened << it.next();
    QHash<QString, QFile::Permissions> kept;
    for (const QString& p : loosened) {
        kept.insert(p, QFile::permissions(p));
        // The rights for others are added and the rest kept, so 0640 becomes 0647.
        QVERIFY(QFile::setPermissions(p, QFile::permissions(p) | QFile::ReadOther |
                                             QFile::WriteOther | QFile::ExeOther));
    }
    // Puts the old modes back on every way out from here on, including the early return a failed
    // check makes. Otherwise later tests would run on a loosened tree.
    struct Restore {
        QHash<QString, QFile::Permissions>& kept;
        ~Restore()
        {
            for (auto i = kept.cbegin(); i != kept.cend(); ++i)
                QFile::setPermissions(i.key(), i.value());
        }
    } restore{kept};
    // Taken after the loosening, because modes are part of the picture; an earlier one would
    // differ without any attempt having changed a thing.
    const QStringList before = fingerprint(m_st.root);
    const struct {
        const char* op;
        QString path;
        QString arg;
    } tries[] = {
        {"read", serverFolder + QStringLiteral("Data\\Control\\Ledger.db"), {}},
        {"read", serverFolder + QStringLiteral("Data\\Card\\Card.db"), {}},
        {"list", serverFolder + QStringLiteral("Data"), {}},
        {"read", serverFolder + QStringLiteral("commandServer\\costControl.inf"), {}},
        {"write", serverFolder + QStringLiteral("commandServer\\costControl.inf"),
         QStringLiteral("9")},
    };
    for (const auto& t : tries) {
        const auto [status, err] = attempt(QStringLiteral("stations"), QString::fromLatin1(t.op),
                                           url(m_st.server, t.path), t.arg);
        // Only ENOENT will do. A denial would tell the stations' account that the name exists.
        QVERIFY2(status == 1 && err == ENOENT, qPrintable(t.path));
    }
    // Through the modes the account could have listed the tables' folder.
    QCOMPARE(fingerprint(m_st.root), before);
}

void TestSmbAccounts::refusalsNameTheComputerAndTheAccount_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("unc");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("denied");
    const QString command = stationPath(m_st.live.value(0), win::commandFileTail);
    // section with -2 as its end drops the last part, the file name, and x takes its place: a new
    // name in the same folder.
    const QString beside = command.section(u'\\', 0, -2) + QStringLiteral("\\x");
    const QString ledger =
        QStringLiteral("\\\\%1\\C\\%2Data\\Control\\Ledger.db").arg(m_st.server, serverFolder);
    // The account named is the stations' own, index 1, because the wrong credentials differ from
    // the right ones only in the password.
    QTest::newRow("wrong password on the counter")
        << "wrong password" << registryUnc() << false
        << QStringLiteral("Cannot open file \"%1\". Access is denied to the account \"%2\" on %3")
               .arg(registryUnc(), m_accounts.value(1), m_st.server)
        << true;
    QTest::newRow("a guest on a station")
        << "guest" << command << false
        << QStringLiteral("Cannot open file \"%1\". Access is denied to a guest on %2")
               .arg(command, m_st.live.value(0))
        << true;
    QTest::newRow("the server's account beside the command file")
        << "server" << beside << true
        << QStringLiteral("Cannot create file \"%1\". Access is denied to the account \"%2\" on %3")
               .arg(beside, m_accounts.value(0), m_st.live.value(0))
        << true;
    // Hidden is missing, not refused.
    QTest::newRow("the stations' account asking for the ledger")
        << "stations" << ledger << false
        << QStringLiteral("Cannot open file \"%1\". The system cannot find the file specified")
               .arg(ledger)
        << false;
}

void TestSmbAccounts::refusalsNameTheComputerAndTheAccount()
{
    QFETCH(QString, client);
    QFETCH(QString, unc);
    QFETCH(bool, create);
    QFETCH(QString, error);
    QFETCH(bool, denied);
    auto share = programShare(credentialsOf(client));
    const QStringList before = fingerprint(m_st.root);
    // createExclusive is also the call that the leftover registry lock is made with further down,
    // so both ways of being refused, opening and creating, are covered.
    const IoResult r = create ? share->createExclusive(unc, "1") : share->read(unc);
    QVERIFY(!r.ok());
    QCOMPARE(r.error, error);
    // denied is checked apart from the text: it must be true for a refusal and false for a file
    // that is merely not found, such as the hidden ledger.
    QCOMPARE(r.denied, denied);
    QCOMPARE(fingerprint(m_st.root), before);
}

void TestSmbAccounts::refusedRegistrationWritesNothing_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<bool>("closeRegistry");
    QTest::addColumn<QString>("reason");
    // Registering starts with the lock beside the registry. A client that the counter's share
    // turns away therefore fails on the lock's name, while one that may lock but not save fails on
    // the registry's own name, as in the last row.
    const QString lock = registryUnc() + QStringLiteral(".lock");
    QTest::newRow("a guest") << "guest" << false
                             << QStringLiteral(
                                    "Cannot create file \"%1\". Access is denied to a guest on %2")
                                    .arg(lock, m_st.server);
    QTest::newRow("a wrong password")
        << "wrong password" << false
        << QStringLiteral("Cannot create file \"%1\". Access is denied to the account \"%2\" on %3")
               .arg(lock, m_accounts.value(1), m_st.server);
    QTest::newRow("the server's account")
        << "server" << false
        << QStringLiteral("Cannot create file \"%1\". Access is denied to the account \"%2\" on %3")
               .arg(lock, m_accounts.value(0), m_st.server);
    // It may lock and read, not save: the lock goes again, nothing else changes.
    QTest::newRow("the registry closed to the stations")
        << "stations" << true
        << QStringLiteral("Cannot create file \"%1\". Access is denied to the account \"%2\" on %3")
               .arg(registryUnc(), m_accounts.value(1), m_st.server);
}

void TestSmbAccounts::refusedRegistrationWritesNothing()
{
    QFETCH(QString, client);
    QFETCH(bool, closeRegistry);
    QFETCH(QString, reason);
    // Known content to start from. The existing file is truncated and not replaced, so its owner
    // and mode stay as the set-up made them.
    QVERIFY(m_st.writeLocal(registryLocal(), "OLD1\r\n"));
    const QFile::Permissions open = QFile::permissions(registryLocal());
    // Taking away the group's write right is enough to close the registry to the stations'
    // account: 0660 would become 0640, which can still be read.
    if (closeRegistry)
        QVERIFY(QFile::setPermissions(registryLocal(), open & ~QFile::WriteGroup));
    // Restores the mode even when a failed check returns early; the next test registers stations
    // and needs the registry writable.
    struct Reopen {
        QString path;
        QFile::Permissions perms;
        ~Reopen() { QFile::setPermissions(path, perms); }
    } reopen{registryLocal(), open};
    const QString station = m_st.live.value(1);
    const QString choice = DrivePaths(driveC(station)).toLocal(win::serverChoiceFile);
    // Removed before the picture is taken, so a choice file written in spite of the refusal would
    // show up as a new name.
    QFile::remove(choice);
    const QStringList before = fingerprint(m_st.root);

    // ServerPicker's window, its register over the real share.
    auto share = programShare(credentialsOf(client));
    SystemClock clock;
    // The registrar gets the station's folder and name from here and not from the machine it runs
    // on, so one test machine can play any station.
    picker::StationRegistrar registrar(
        *share, DrivePaths(driveC(station)), [station] { return station; }, clock);
    ScriptedChooser chooser;
    chooser.answer = QStringLiteral("\\\\") + m_st.server;
    RecordedMessages messages;
    NoLauncher launcher;
    // Declared last and so destroyed first, before the registrar, chooser, messages and launcher
    // it was given.
    picker::TForm1 form(registrar, chooser, messages, launcher);
    form.show();
    QTest::mouseClick(form.BitBtn1, Qt::LeftButton);
    // Set up before the click that starts the registering, so the signal cannot come before the
    // spy listens.
    QSignalSpy finished(&form, &picker::TForm1::registerFinished);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    // wait returns true only for a signal that comes after it is called, so this relies on the
    // registering ending after the click has returned.
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().first().toBool(), false);
    // The operator gets exactly one message: the general text, then the share's reason on a new
    // line.
    QCOMPARE(messages.said(), QStringList{picker::registerFailedText + u'\n' + reason});
    QVERIFY(form.isVisible());
    // Nothing may remain, neither a registry entry, a lock nor a choice file. In the closed
    // registry's row this also proves that the lock that was made is gone again.
    QCOMPARE(fingerprint(m_st.root), before);
}

// The board reaches the stations with the server's account. The result can be null, so callers
// check it before use.
std::unique_ptr<ServerApp> TestSmbAccounts::showBoard(const QStringList& names)
{
    return test::startServer(m_st, names, timeoutMs, m_serverCredentials, m_messages, m_launcher);
}

void TestSmbAccounts::registerThenRunABlock()
{
    // Every live station registers at once, over a lock a station that
    // stopped half-way left (made through the share, as the account).
    QVERIFY(m_st.writeLocal(registryLocal(), ""));
    const QString lock = registryUnc() + QStringLiteral(".lock");
    QVERIFY(programShare(m_stationCredentials)->createExclusive(lock, "PC9 4242 dead\r\n").ok());
    picker::LockTiming timing;
    // A lock older than one second counts as abandoned, so the stations get past the leftover one
    // without a long wait.
    timing.staleMs = 1000;
    const QStringList stations = m_st.live;
    // Expects as many arrivals as there are threads. Each builds its share and registrar first and
    // then waits here for the others, so that the registrations themselves collide and not the
    // set-up before them.
    std::latch start(stations.size());
    // Both lists get their full size before the threads start, and each thread writes only at its
    // own index. They must not be resized or copied until the threads are joined.
    QList<bool> ok(stations.size(), false);
    QStringList errors(stations.size());
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < stations.size(); ++i) {
        // i is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the threads, which are joined below.
        threads.emplace_back([&, i] {
            auto share = programShare(m_stationCredentials);
            SystemClock clock;
            const QString name = stations.at(i);
            picker::StationRegistrar registrar(
                *share, DrivePaths(driveC(name)), [name] { return name; }, clock, timing);
            start.arrive_and_wait();
            ok[i] = registrar.registerWith(QStringLiteral("\\\\") + m_st.server);
            errors[i] = registrar.lastError();
        });
    }
    // Joined before any check: a failed check returns from the function, and destroying a thread
    // that is still joinable ends the program.
    for (auto& t : threads)
        t.join();
    QVERIFY2(!ok.contains(false), qPrintable(errors.join(QStringLiteral(" | "))));
    QStringList registered = LineBuffer(m_st.readLocal(registryLocal())).lines();
    // The order in the file depends on who got the lock first, so it is sorted. The comparison
    // then shows that each station is there exactly once; it needs the harness to name its
    // stations in sorted order.
    registered.sort();
    QCOMPARE(registered, stations);
    const QFileInfo registryFile(registryLocal());
    // Looks for any file named like the registry with something more after a dot, so neither the
    // old lock nor one of the new ones may be left.
    QCOMPARE(
        registryFile.dir().entryList({registryFile.fileName() + QStringLiteral(".*")}, QDir::Files),
        QStringList());
    for (const QString& s : stations)
        QCOMPARE(m_st.readLocal(DrivePaths(driveC(s)).toLocal(win::serverChoiceFile)),
                 "\\\\" + m_st.server.toLatin1() + "\r\n");

    // The board of what they registered, reaching them as the server's account.
    const QStringList listed = LineBuffer(m_st.readLocal(registryLocal())).lines();
    // Eight lines of 0 in every command file: no block is running anywhere when the board starts.
    for (const QString& s : stations)
        QVERIFY(m_st.writeLocal(m_st.commandLocal(s), QByteArray("0\r\n").repeated(8)));
    m_messages.clear();
    auto app = showBoard(listed);
    QVERIFY(app);
    // Every station must have been reached before a block is opened.
    for (int i = 0; i < listed.size(); ++i)
        QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(i), Light::Green, 3 * timeoutMs);

    // A one-minute block on the first, its ticks by hand, to its end.
    SlotControl& handlers = app->timeBlocks().handlers();
    // Commands reach the stations after the click or tick has returned, so a command file is read
    // only once the board has its answers.
    auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 3 * timeoutMs); };
    const QString pc = listed.first();
    const int bookedBefore = booked(*app);
    app->form1().slot(0).minutes->setCurrentText(QStringLiteral("1"));
    app->form1().slot(0).open->click();
    // Stopped straight after the click, before the event loop can deliver a tick of its own. A
    // real tick among those made by hand would end the block too early.
    app->timeBlocks().timers().stop(0);
    settle();
    // Only the sixth to eighth lines are compared, since mid(5) skips the first five. An open
    // block reads 1, 0, 0.
    QCOMPARE(commandLines(pc).mid(5), lines({"1", "0", "0"}));
    // One minute is 60 ticks. After the 60th the station still has its block, and only the 61st
    // tick, further down, ends it.
    for (int tick = 1; tick <= 60; ++tick)
        handlers.TimerTimer(0);
    settle();
    QCOMPARE(commandLines(pc).mid(5), lines({"1", "0", "0"}));
    handlers.TimerTimer(0); // the end of time
    settle();
    // At the end the sixth line goes back to 0 and the two after it become dashes.
    QCOMPARE(commandLines(pc).mid(5), lines({"0", "--", "--"}));
    // The whole block makes one booking, however many ticks and commands it took.
    QCOMPARE(booked(*app), bookedBefore + 1);
    QCOMPARE(m_messages.said(), QStringList());
    QCOMPARE(m_messages.errors(), QStringList());
    QCOMPARE(app->form1().light(0), Light::Green);
}

void TestSmbAccounts::refusedOpeningTellsTheOperator()
{
    // The customer made the command file unwritable for the server.
    const QString pc = m_st.live.value(1);
    const QString file = m_st.commandLocal(pc);
    QVERIFY(m_st.writeLocal(file, QByteArray("0\r\n").repeated(8)));
    const QFile::Permissions open = QFile::permissions(file);
    // Only the group's write right goes. The server can still read the file, so the light turns
    // green and the refusal comes at the opening itself.
    QVERIFY(QFile::setPermissions(file, open & ~QFile::WriteGroup));
    // Gives the file its mode back on every way out, so the harness's tree is left as it was
    // found.
    struct Reopen {
        QString path;
        QFile::Permissions perms;
        ~Reopen() { QFile::setPermissions(path, perms); }
    } reopen{file, open};
    m_messages.clear();
    auto app = showBoard({pc});
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(0), Light::Green, 3 * timeoutMs);
    const int bookedBefore = booked(*app);
    app->form1().slot(0).open->click();
    // No tick may follow, so the message checked below can only come from the opening.
    app->timeBlocks().timers().stop(0);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 3 * timeoutMs);
    const QString unc = stationPath(pc, win::commandFileTail);
    // Saving over an existing file is reported as "Cannot create", as with the closed registry.
    // The operator sees one message, which names the file, the server's account and the station.
    QCOMPARE(m_messages.said(),
             QStringList{connectionFailureText + u'\n' +
                         QStringLiteral("Cannot create file \"%1\". Access is denied to the "
                                        "account \"%2\" on %3")
                             .arg(unc, m_accounts.value(0), pc)});
    // The sixth line is still the 0 written above, so the station was not opened. value gives an
    // empty string if the file is too short, which fails the comparison instead of stopping the
    // program.
    QCOMPARE(commandLines(pc).value(5), QStringLiteral("0"));
    // An opening that the station never received must not be booked.
    QCOMPARE(booked(*app), bookedBefore);
}

// Makes the application object that the windows need and runs the class. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSmbAccounts)
#include "TestSmbAccounts.moc"
