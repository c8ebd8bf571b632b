// The PAM module as libpam loads it, from a PAM folder of the test's own,
// asking the real station service (in this process) or a stand-in that
// misbehaves. Run in a thread of its own: the service answers on this one.
#include "Paths.h"
#include "StationService.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <future>
#include <pwd.h>
#include <security/pam_appl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

using namespace quendrix;
using namespace quendrix::station;

namespace {
// Writes small PAM stacks into temporary folders, runs one phase of them and compares the result
// code and the texts shown with what the row expects. The free functions below wrap one PAM
// transaction each, and the class builds the stack, the settings and the service they meet.
// Account and auth cases keep the event loop turning while PAM blocks elsewhere; session cases
// need root, since they look at real mounts. The last case loads no module: it has pam-auth-update
// write the stacks and reads the resulting lines.
const QString arabicText = QStringLiteral("هذا الجهاز مقفل. الرجاء مراجعة المحاسب لفتحه.");
const QString englishText =
    QStringLiteral("This computer is locked. Please see the cashier to unlock it.");

// What one PAM transaction gave: a result of -1 means it never started, a value no PAM return code
// has.
struct Outcome {
    int result = -1;
    QStringList shown;
};

// The conversation function libpam calls when a module has something to say. It records the texts
// in the list passed as data and returns zeroed responses, so a prompt would get no answer. The
// array comes from calloc because PAM's contract has the receiver release it with free().
int converse(int count, const pam_message** messages, pam_response** responses, void* data)
{
    auto* shown = static_cast<QStringList*>(data);
    for (int i = 0; i < count; ++i)
        shown->append(QString::fromUtf8(messages[i]->msg));
    *responses = static_cast<pam_response*>(calloc(size_t(count), sizeof(pam_response)));
    return PAM_SUCCESS;
}

// Runs the account phase alone, with no authentication before it, so the result comes from the
// account lines of the stack.
Outcome accountPhase(const QString& confDir, const QString& user)
{
    Outcome out;
    pam_conv conv{converse, &out.shown};
    pam_handle_t* pamh = nullptr;
    // The service name is also the file name looked up in confDir, which is why the tests write
    // their stack to pam/quendrix-test; the system's own PAM folder is not used for it.
    const int started = pam_start_confdir("quendrix-test", user.toUtf8().constData(), &conv,
                                          confDir.toUtf8().constData(), &pamh);
    if (started != PAM_SUCCESS)
        return out;
    out.result = pam_acct_mgmt(pamh, 0);
    // The handle is ended with the last result, which PAM passes on to the modules' cleanup
    // functions.
    pam_end(pamh, out.result);
    return out;
}

// The auth phase, from another computer when rhost is set.
Outcome authPhase(const QString& confDir, const QString& user, const QByteArray& rhost)
{
    Outcome out;
    pam_conv conv{converse, &out.shown};
    pam_handle_t* pamh = nullptr;
    if (pam_start_confdir("quendrix-test", user.toUtf8().constData(), &conv,
                          confDir.toUtf8().constData(), &pamh) != PAM_SUCCESS)
        return out;
    // An empty rhost leaves the item unset, as for a login at the station itself.
    if (!rhost.isEmpty())
        pam_set_item(pamh, PAM_RHOST, rhost.constData());
    out.result = pam_authenticate(pamh, 0);
    pam_end(pamh, out.result);
    return out;
}

// The control of the package profile's auth line, as pam-auth-update writes
// it ahead of one password module: "end" jumps past that module and pam_deny.
QString profileAuthControl()
{
    const QList<QByteArray> lines =
        test::readFile(QStringLiteral(QUENDRIX_PAM_PROFILE)).split('\n');
    // Looks for a line that is exactly "Auth:"; the line right after it holds the control and the
    // module.
    const qsizetype at = lines.indexOf("Auth:");
    // The empty string returned here fails the check for "success=2" in authStack(), so a changed
    // profile layout shows up there.
    if (at < 0 || at + 1 >= lines.size())
        return {};
    const QByteArray line = lines.at(at + 1).simplified();
    const QByteArray control = line.left(line.indexOf(']') + 1);
    // "[success=end default=die]" becomes "[success=2 default=die]": two lines, the password
    // module and pam_deny, are jumped over.
    return QString::fromLatin1(control).replace(QStringLiteral("=end"), QStringLiteral("=2"));
}

// Opens or closes a session in a transaction of its own. A close therefore runs on a different
// handle from the open, and the module cannot lean on data it kept in the first one. Texts are
// collected but not returned.
int sessionPhase(const QString& confDir, const QString& user, bool close)
{
    QStringList shown;
    pam_conv conv{converse, &shown};
    pam_handle_t* pamh = nullptr;
    if (pam_start_confdir("quendrix-test", user.toUtf8().constData(), &conv,
                          confDir.toUtf8().constData(), &pamh) != PAM_SUCCESS)
        return -1;
    const int result = close ? pam_close_session(pamh, 0) : pam_open_session(pamh, 0);
    pam_end(pamh, result);
    return result;
}

// A file system mounted on path itself.
bool isMount(const QString& path)
{
    // A mounted file system has its own device number, and ".." from its root leads to the folder
    // above the mount point, so differing numbers mean a mount. A path that cannot be read counts
    // as no mount. The word struct is needed because a function of the same name hides the type.
    struct stat here {};
    struct stat above {};
    return ::stat(QFile::encodeName(path).constData(), &here) == 0 &&
           ::stat(QFile::encodeName(path + QStringLiteral("/..")).constData(), &above) == 0 &&
           here.st_dev != above.st_dev;
}

struct stat statOf(const QString& path)
{
    // lstat looks at a link itself, not at its target, which the checks on the copied link rely
    // on; if the call fails, the zeroes set here are returned.
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// A service that answers every question with one line, or never.
class OddService : public QObject {
public:
    // Connects the signal before listening, so no connection can come in unnoticed. The answer is
    // sent on connection, without reading the question.
    OddService(const QString& path, QByteArray answer)
        : m_answer(std::move(answer))
    {
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied.
            while (QLocalSocket* s = m_server.nextPendingConnection()) {
                // The socket now lives as long as this object. With an empty answer it stays open
                // and silent, so the asker is left waiting and not cut off.
                s->setParent(this);
                if (!m_answer.isEmpty())
                    s->write(m_answer);
            }
        });
        m_server.listen(path);
    }

private:
    QByteArray m_answer;
    QLocalServer m_server;
};
} // namespace

// The account and auth tests run as any user; the session tests and the one for the package
// profile skip themselves without root.
class TestPamModule : public QObject {
    Q_OBJECT
private slots:
    void accountPhase_data();
    void accountPhase();
    void authStack_data();
    void authStack();
    void sessionHomeIsFresh();
    void sessionRefused_data();
    void sessionRefused();
    void profileAsPamAuthUpdateWritesIt();

private:
    // A PAM folder whose session stack calls the module with these options;
    // the account of the sessions is daemon (a system account every Debian has).
    QString sessionStack(const QString& options);
    void cleanup();

    // Replaced by every call of sessionStack(), which removes the folder of the call before.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Lies inside m_dir and changes with it, so it must be read after sessionStack().
    QString m_home;
};

void TestPamModule::accountPhase_data()
{
    QTest::addColumn<QString>("service"); // real, real-not-root, absent, odd
    // For a real service, the line of the command file that says open or locked; for the odd one,
    // the bytes it sends, where empty means it never answers.
    QTest::addColumn<QByteArray>("line5OrAnswer");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("languageVariable");
    // The result of the whole stack, in which pam_permit follows the module.
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    const QString kiosk = QStringLiteral("kiosk");
    const QString other = QStringLiteral("operator");
    // A null string: the module is expected to show nothing.
    const QString none;
    QTest::newRow("open: the customer logs in")
        << "real" << QByteArray("1") << kiosk << "" << QByteArray("ar") << PAM_SUCCESS << none;
    QTest::newRow("locked: refused, in the locale's language")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    // LANGUAGE is a list in order of preference: en_GB comes first, so the ar after it is not
    // used.
    QTest::newRow("locked: refused in English for an English locale")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("en_GB:ar") << PAM_PERM_DENIED
        << englishText;
    QTest::newRow("locked: the language option before the locale")
        << "real" << QByteArray("0") << kiosk << "language=en" << QByteArray("ar")
        << PAM_PERM_DENIED << englishText;
    QTest::newRow("locked: a language without a translation gives Arabic")
        << "real" << QByteArray("0") << kiosk << "" << QByteArray("fr_FR.UTF-8") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("line 5 neither 0 nor 1: refused")
        << "real" << QByteArray("x") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    QTest::newRow("service absent: refused") << "absent" << QByteArray() << kiosk << ""
                                             << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    QTest::newRow("service hanging: refused at the bound")
        << "odd" << QByteArray() << kiosk << "timeout_ms=200" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    // Begins with "open" but is another word: a match on the first letters alone would let the
    // customer in.
    QTest::newRow("an answer that is not \"open\": refused")
        << "odd" << QByteArray("opened\n") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    // 4096 bytes with no line end: the module must give up on the answer without ever seeing a
    // complete line.
    QTest::newRow("an endless answer: refused")
        << "odd" << QByteArray(4096, 'o') << kiosk << "timeout_ms=2000" << QByteArray("ar")
        << PAM_PERM_DENIED << arabicText;
    // The station is open here, so the refusal comes from who asks and not from the lock.
    QTest::newRow("the service answers only root: another asker is refused")
        << "real-not-root" << QByteArray("1") << kiosk << "" << QByteArray("ar") << PAM_PERM_DENIED
        << arabicText;
    // The station is open here too: an option that cannot be used refuses the login, and no
    // default takes its place.
    QTest::newRow("bad option: refused") << "real" << QByteArray("1") << kiosk << "timeout_ms=0"
                                         << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    QTest::newRow("another account while locked: untouched")
        << "real" << QByteArray("0") << other << "" << QByteArray("ar") << PAM_SUCCESS << none;
    QTest::newRow("another account, service absent: untouched")
        << "absent" << QByteArray() << other << "" << QByteArray("ar") << PAM_SUCCESS << none;
    // SETTINGS is a placeholder that accountPhase() replaces with the path of the file it writes.
    QTest::newRow("the customers' account named in the service's settings file")
        << "real" << QByteArray("0") << "guest1"
        << "config=SETTINGS" << QByteArray("ar") << PAM_PERM_DENIED << arabicText;
    // The counterpart of the row above: with guest1 named as the customers' account, kiosk is an
    // account like the others and passes while the station is locked.
    QTest::newRow("the default account once the settings file names another")
        << "real" << QByteArray("0") << kiosk << "config=SETTINGS" << QByteArray("ar")
        << PAM_SUCCESS << none;
}

void TestPamModule::accountPhase()
{
    QFETCH(QString, service);
    QFETCH(QByteArray, line5OrAnswer);
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(QByteArray, languageVariable);
    QFETCH(int, result);
    QFETCH(QString, shown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("login.sock"));
    const QString settings = dir.filePath(QStringLiteral("quendrix-stationd"));
    // A comment line and a quoted value, so the module's reader has to cope with both.
    test::writeFile(settings, "# the service's settings\nKIOSK_USER=\"guest1\"\n");
    options.replace(QStringLiteral("SETTINGS"), settings);
    // Without user= the module reads the settings file: point it at one that is not there.
    const QString userOption =
        options.contains(QStringLiteral("config=")) ? QString() : QStringLiteral(" user=kiosk");
    // Both lines are required: pam_permit cannot undo a refusal by the module, and it gives the
    // stack a success of its own should the module return PAM_IGNORE.
    test::writeFile(dir.filePath(QStringLiteral("pam/quendrix-test")),
                    QStringLiteral("account required %1 socket=%2%3 %4\n"
                                   "account required pam_permit.so\n")
                        .arg(QStringLiteral(QUENDRIX_PAM_MODULE), socket, userOption, options)
                        .toUtf8());

    // Declared after dir, so they are destroyed before the folder with their sockets goes. In an
    // "absent" row both stay null and nothing listens on the socket.
    std::unique_ptr<StationService> real;
    std::unique_ptr<OddService> odd;
    // Takes in "real" and "real-not-root", which differ only in loginAskerUid below.
    if (service.startsWith(QStringLiteral("real"))) {
        const DrivePaths drive(dir.filePath(QStringLiteral("C")));
        test::writeFile(drive.toLocal(win::commandFile),
                        "0\r\n0\r\n0\r\n0\r\n0\r\n" + line5OrAnswer + "\r\n30\r\n2\r\n");
        StationService::Options o;
        o.drive = drive;
        o.socketPath = dir.filePath(QStringLiteral("session.sock"));
        // Any uid other than the test's own, so this process is not taken for the kiosk account.
        o.kioskUid = ::getuid() + 1;
        o.loginSocketPath = socket;
        // The module runs inside this process and therefore asks with the test's uid; adding 1
        // makes it an asker the service does not accept.
        o.loginAskerUid = service == QStringLiteral("real") ? ::getuid() : ::getuid() + 1;
        // The bus name was never connected, so the service gets a dead D-Bus connection and cannot
        // reach the machine's real logind.
        real = std::make_unique<StationService>(o, QDBusConnection(QStringLiteral("no bus")),
                                                [](const QString&) {});
        // start() returns an error text, empty when it worked.
        QCOMPARE(real->start(), QString());
    } else if (service == QStringLiteral("odd")) {
        odd = std::make_unique<OddService>(socket, line5OrAnswer);
    }

    const QByteArray savedLanguage = qgetenv("LANGUAGE");
    // The environment belongs to the whole process, so it is set before the second thread starts
    // and put back after the phase is over.
    qputenv("LANGUAGE", languageVariable);
    // The "::" picks the free function, since the member running here has the same name.
    // std::launch::async forces a real thread; a deferred call would run on this one.
    auto phase = std::async(std::launch::async, [&] {
        return ::accountPhase(dir.filePath(QStringLiteral("pam")), user);
    });
    // Polls without blocking, so the event loop keeps serving between looks. Calling get()
    // straight away would stop the service from answering, and the module would run into its
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(phase.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    qputenv("LANGUAGE", savedLanguage);
    const Outcome outcome = phase.get();
    QCOMPARE(outcome.result, result);
    // Exactly one message or none: a text shown twice fails as well.
    QCOMPARE(outcome.shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    if (real)
        real->finish();
}

// The auth line of the package's profile ahead of a password module that
// accepts or refuses everything: the customers' account at the station is
// decided by the module alone (a refusal is final, whatever the password
// module says); every other account, and the customers' from another
// computer, by the password module.
void TestPamModule::authStack_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("line5");
    QTest::addColumn<QByteArray>("rhost");
    QTest::addColumn<QString>("passwordModule");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");

    const QString accepts = QStringLiteral("pam_permit.so");
    const QString refuses = QStringLiteral("pam_deny.so");
    const QString kiosk = QStringLiteral("kiosk");
    const QString other = QStringLiteral("manager");
    // The password module refuses everything, so a success proves that the jump went past it.
    QTest::newRow("customer, station open: in, no password")
        << kiosk << QByteArray("1") << QByteArray() << refuses << PAM_SUCCESS << QString();
    // The password module would accept, so the error proves that the module's refusal ended the
    // stack.
    QTest::newRow("customer, station locked: refused, whatever the password")
        << kiosk << QByteArray("0") << QByteArray() << accepts << PAM_AUTH_ERR << englishText;
    QTest::newRow("another account: its password refused")
        << other << QByteArray("1") << QByteArray() << refuses << PAM_AUTH_ERR << QString();
    QTest::newRow("another account: its password accepted, station locked")
        << other << QByteArray("0") << QByteArray() << accepts << PAM_SUCCESS << QString();
    // The station is open, yet the login fails and no text is shown: only the password module has
    // spoken.
    QTest::newRow("customer from another computer, station open: the password decides")
        << kiosk << QByteArray("1") << QByteArray("192.0.2.7") << refuses << PAM_AUTH_ERR
        << QString();
}

void TestPamModule::authStack()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, line5);
    QFETCH(QByteArray, rhost);
    QFETCH(QString, passwordModule);
    QFETCH(int, result);
    QFETCH(QString, shown);

    const QString control = profileAuthControl();
    // Both a missing Auth section and a control without the jump stop the test here, before a
    // stack is built on them.
    QVERIFY2(control.contains(QLatin1String("success=2")), qPrintable(control));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString socket = dir.filePath(QStringLiteral("login.sock"));
    // Success of the module jumps two lines to pam_permit. When it ignores the login, line two
    // decides: an accepted password jumps over pam_deny, a refused one falls onto it, and
    // requisite ends the stack there.
    test::writeFile(dir.filePath(QStringLiteral("pam/quendrix-test")),
                    QStringLiteral("auth %1 %2 socket=%3 user=kiosk language=en\n"
                                   "auth [success=1 default=ignore] %4\n"
                                   "auth requisite pam_deny.so\n"
                                   "auth required pam_permit.so\n")
                        .arg(control, QStringLiteral(QUENDRIX_PAM_MODULE), socket, passwordModule)
                        .toUtf8());
    const DrivePaths drive(dir.filePath(QStringLiteral("C")));
    test::writeFile(drive.toLocal(win::commandFile),
                    "0\r\n0\r\n0\r\n0\r\n0\r\n" + line5 + "\r\n30\r\n2\r\n");
    StationService::Options o;
    o.drive = drive;
    o.socketPath = dir.filePath(QStringLiteral("session.sock"));
    o.kioskUid = ::getuid() + 1;
    o.loginSocketPath = socket;
    // The module asks with this process's uid, so the service answers it.
    o.loginAskerUid = ::getuid();
    StationService service(o, QDBusConnection(QStringLiteral("no bus")), [](const QString&) {});
    QCOMPARE(service.start(), QString());

    auto phase = std::async(std::launch::async, [&] {
        return ::authPhase(dir.filePath(QStringLiteral("pam")), user, rhost);
    });
    // The loop has to run here as in accountPhase(), or the service could not answer the waiting
    // thread.
    QTRY_VERIFY_WITH_TIMEOUT(phase.wait_for(std::chrono::seconds(0)) == std::future_status::ready,
                             30000);
    const Outcome outcome = phase.get();
    QCOMPARE(outcome.result, result);
    QCOMPARE(outcome.shown, shown.isEmpty() ? QStringList() : QStringList{shown});
    service.finish();
}

QString TestPamModule::sessionStack(const QString& options)
{
    // Assigning a new folder deletes the previous one, so an earlier home must be unmounted by
    // then.
    m_dir = std::make_unique<QTemporaryDir>();
    // Only the path is set. Neither the home nor the skeleton is created here; the tests do that,
    // or leave them out on purpose.
    m_home = m_dir->filePath(QStringLiteral("home"));
    // A row's options stand last on the module's line, after the defaults, so the skel= of a row
    // follows the absolute one.
    test::writeFile(m_dir->filePath(QStringLiteral("pam/quendrix-test")),
                    QStringLiteral("session required %1 user=daemon home=%2 skel=%3 %4\n"
                                   "session required pam_permit.so\n")
                        .arg(QStringLiteral(QUENDRIX_PAM_MODULE), m_home,
                             m_dir->filePath(QStringLiteral("skel")), options)
                        .toUtf8());
    return m_dir->filePath(QStringLiteral("pam"));
}

void TestPamModule::cleanup()
{
    // A test that failed half-way leaves no mount behind.
    while (!m_home.isEmpty() && isMount(m_home))
        ::umount2(QFile::encodeName(m_home).constData(), MNT_DETACH);
    m_home.clear();
}

void TestPamModule::sessionHomeIsFresh()
{
    if (::geteuid() != 0)
        QSKIP("mounts the account's home: needs root (as CI runs)");
    const QString pam = sessionStack(QStringLiteral("home_size=4m"));
    const uid_t daemonUid = ::getpwnam("daemon")->pw_uid;
    const QString skel = m_dir->filePath(QStringLiteral("skel"));
    // A file below a hidden folder, so the copy must go into subfolders and take dot files along.
    test::writeFile(skel + QStringLiteral("/.config/game/settings.ini"), "volume=3\n");
    test::writeFile(skel + QStringLiteral("/bookmarks.html"), "<a href=x>x</a>\n");
    test::writeFile(skel + QStringLiteral("/tool"), "#!/bin/sh\n");
    // Setuid and executable: the check on the copy further down expects the first bit gone and the
    // second kept.
    QVERIFY(::chmod(QFile::encodeName(skel + QStringLiteral("/tool")).constData(), 04755) == 0);
    // A link to a file customers may not read. The copy has to remain a link; following it as root
    // would put the contents into the customer's home.
    QVERIFY(QFile::link(QStringLiteral("/etc/shadow"), skel + QStringLiteral("/shadow")));
    // What the home holds beneath, never seen by a customer.
    test::writeFile(m_home + QStringLiteral("/left-beneath"), "old\n");
    const auto customerSees = [&] {
        QStringList names;
        // Hidden brings in dot files and System brings in links whose target is missing, so
        // nothing left in the home escapes the comparison.
        QDirIterator it(m_home,
                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            names.append(QDir(m_home).relativeFilePath(it.next()));
        // The iterator promises no order; sorting makes the list comparable with the one written
        // below.
        names.sort();
        return names;
    };
    // Written in sorted order and without "left-beneath", which the mount must cover.
    const QStringList fresh =
        QStringLiteral(".config .config/game .config/game/settings.ini bookmarks.html shadow tool")
            .split(u' ');

    QCOMPARE(sessionPhase(pam, QStringLiteral("daemon"), false), PAM_SUCCESS);
    QVERIFY(isMount(m_home));
    struct statfs fs {};
    QVERIFY(::statfs(QFile::encodeName(m_home).constData(), &fs) == 0);
    // home_size=4m is 4 << 20 = 4194304 bytes, which the number of blocks times the block size
    // must give exactly.
    QCOMPARE(qint64(fs.f_blocks) * qint64(fs.f_bsize), qint64(4) << 20);
    QCOMPARE(customerSees(), fresh);
    // Folders and the link are checked too; statOf() reads the owner of the link itself, not that
    // of its target.
    for (const QString& name : fresh) {
        const struct stat st = statOf(m_home + u'/' + name);
        QCOMPARE(st.st_uid, daemonUid);
    }
    QCOMPARE(statOf(m_home).st_uid, daemonUid);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type.
    QCOMPARE(statOf(m_home).st_mode & 07777, mode_t(0700));
    QCOMPARE(statOf(m_home + QStringLiteral("/tool")).st_mode & 07777, mode_t(0755));
    QVERIFY(S_ISLNK(statOf(m_home + QStringLiteral("/shadow")).st_mode));
    QCOMPARE(QFile::symLinkTarget(m_home + QStringLiteral("/shadow")),
             QStringLiteral("/etc/shadow"));
    QCOMPARE(test::readFile(m_home + QStringLiteral("/.config/game/settings.ini")),
             QByteArray("volume=3\n"));

    // The customer's traces; a session that never closed; the next login.
    test::writeFile(m_home + QStringLiteral("/customer's file"), "mine\n");
    // Opened again with no close before it: the customer's file must be gone although the first
    // mount was still there.
    QCOMPARE(sessionPhase(pam, QStringLiteral("daemon"), false), PAM_SUCCESS);
    QCOMPARE(customerSees(), fresh);
    test::writeFile(m_home + QStringLiteral("/customer's file"), "mine\n");
    QCOMPARE(sessionPhase(pam, QStringLiteral("daemon"), true), PAM_SUCCESS);
    // Two openings and a single close must leave no mount: had the second been stacked on the
    // first, one would still be here.
    QVERIFY(!isMount(m_home));
    // With the mount gone, the folder beneath shows its old file and none of the customer's.
    QCOMPARE(customerSees(), QStringList{QStringLiteral("left-beneath")});
    QCOMPARE(sessionPhase(pam, QStringLiteral("daemon"), false), PAM_SUCCESS);
    QCOMPARE(customerSees(), fresh);
    QCOMPARE(sessionPhase(pam, QStringLiteral("daemon"), true), PAM_SUCCESS);
    QVERIFY(!isMount(m_home));
}

void TestPamModule::sessionRefused_data()
{
    QTest::addColumn<QString>("home"); // folder, link, missing
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("result");
    // Whether the home must be a mount after the open; true only in the row without a skeleton.
    QTest::addColumn<bool>("mounted");
    QTest::newRow("no skeleton: an empty home")
        << QStringLiteral("folder") << QStringLiteral("daemon") << QStringLiteral("") << PAM_SUCCESS
        << true;
    // The module's line names daemon, so a session for bin passes and nothing is mounted.
    QTest::newRow("another account: its home untouched")
        << QStringLiteral("folder") << QStringLiteral("bin") << QStringLiteral("") << PAM_SUCCESS
        << false;
    QTest::newRow("a home that is a link: refused")
        << QStringLiteral("link") << QStringLiteral("daemon") << QStringLiteral("")
        << PAM_SESSION_ERR << false;
    QTest::newRow("no home: refused") << QStringLiteral("missing") << QStringLiteral("daemon")
                                      << QStringLiteral("") << PAM_SESSION_ERR << false;
    // The comma would start a further mount option if the value went into the mount data as it
    // stands, so it must be refused and not cut short.
    QTest::newRow("a size that smuggles mount options: refused")
        << QStringLiteral("folder") << QStringLiteral("daemon")
        << QStringLiteral("home_size=1m,uid=0") << PAM_SESSION_ERR << false;
    QTest::newRow("a relative skeleton: refused")
        << QStringLiteral("folder") << QStringLiteral("daemon") << QStringLiteral("skel=skel")
        << PAM_SESSION_ERR << false;
}

void TestPamModule::sessionRefused()
{
    QFETCH(QString, home);
    QFETCH(QString, user);
    QFETCH(QString, options);
    QFETCH(int, result);
    QFETCH(bool, mounted);
    if (::geteuid() != 0)
        QSKIP("mounts the account's home: needs root (as CI runs)");
    // Comes before the paths below are used, since it sets m_dir and m_home anew.
    const QString pam = sessionStack(options);
    const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(target));
    // "missing" matches neither branch, so the home is not there when the session opens.
    if (home == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(m_home));
    else if (home == QLatin1String("link"))
        QVERIFY(QFile::link(target, m_home));
    QCOMPARE(sessionPhase(pam, user, false), result);
    QCOMPARE(isMount(m_home), mounted);
    // The target is checked in every row; in the link row it shows that the mount did not go
    // through the link to the folder behind it.
    QVERIFY(!isMount(target));
    if (mounted) {
        // The skeleton folder was never created, so a mounted home must hold nothing, hidden
        // entries included.
        QCOMPARE(QDir(m_home).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(sessionPhase(pam, user, true), PAM_SUCCESS);
        QVERIFY(!isMount(m_home));
    }
}

// The package's profile through Debian's own pam-auth-update, in a mount
// namespace of its own over copies of the PAM folders: every line it writes
// names a module that is there, the session line before pam_systemd's (the
// user manager starts in the fresh home), and none for sessions that are not
// interactive.
void TestPamModule::profileAsPamAuthUpdateWritesIt()
{
    // An extra search path that names only /usr/sbin, where the tool lives, so the result does not
    // depend on PATH.
    if (::geteuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("pam-auth-update"),
                                                           {QStringLiteral("/usr/sbin")})
                                .isEmpty())
        QSKIP("runs pam-auth-update in a mount namespace: needs root and libpam-runtime");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    // The shell's relative names pamd, configs and state land in the temporary folder, where they
    // can be read after the namespace is gone.
    run.setWorkingDirectory(dir.path());
    // Private propagation keeps the bind mounts inside the new namespace, so the machine's own PAM
    // folders are not written. With -e the shell stops at the first failing command and the exit
    // code tells of it. The second "sh" becomes $0 and the profile's path $1.
    run.start(QStringLiteral("unshare"),
              {QStringLiteral("--mount"), QStringLiteral("--propagation"),
               QStringLiteral("private"), QStringLiteral("sh"), QStringLiteral("-ec"),
               QStringLiteral("cp -a /etc/pam.d pamd; cp -a /usr/share/pam-configs configs;"
                              "cp -a /var/lib/pam state; cp \"$1\" configs/quendrix;"
                              "mount --bind pamd /etc/pam.d; mount --bind configs "
                              "/usr/share/pam-configs; mount --bind state /var/lib/pam;"
                              "DEBIAN_FRONTEND=noninteractive pam-auth-update --package --force"),
               QStringLiteral("sh"), QStringLiteral(QUENDRIX_PAM_PROFILE)});
    QVERIFY(run.waitForFinished(120000));
    QVERIFY2(run.exitCode() == 0, run.readAll().constData());

    const QString modules = QFileInfo(QStringLiteral(QUENDRIX_PAM_MODULE)).path();
    // The module of each line that calls one of ours, in order.
    const auto ours = [&](const char* stack) {
        QStringList names;
        const QByteArray bytes =
            test::readFile(dir.filePath(QStringLiteral("pamd/")) + QLatin1String(stack));
        for (const QByteArray& line : bytes.split('\n')) {
            // The third word is the module when the control is one word such as required. A
            // bracketed control has spaces of its own and moves the module further along, so the
            // auth lines are searched differently below.
            const QList<QByteArray> words = line.simplified().split(' ');
            // Skips comments and blank or short lines, which have no third word to read.
            if (line.startsWith('#') || words.size() < 3)
                continue;
            const QString module = QString::fromUtf8(words.at(2));
            // pam_systemd.so is kept as well, so that its place relative to our module can be
            // compared.
            if (module.startsWith(QLatin1String("pam_q")) ||
                module == QLatin1String("pam_systemd.so"))
                names.append(module);
        }
        return names;
    };
    const QStringList account = ours("common-account");
    QCOMPARE(account.size(), 1);
    QVERIFY2(QFileInfo::exists(modules + u'/' + account.constFirst()),
             qPrintable(account.constFirst()));
    const QStringList session = ours("common-session");
    // Exactly two names, ours first and pam_systemd last: a second line of ours or the reverse
    // order fails.
    QCOMPARE(session.size(), 2);
    QVERIFY2(QFileInfo::exists(modules + u'/' + session.constFirst()),
             qPrintable(session.constFirst()));
    QCOMPARE(session.constLast(), QStringLiteral("pam_systemd.so"));
    QVERIFY(!ours("common-session-noninteractive").join(u' ').contains(QLatin1String("pam_q")));

    // The auth line ahead of pam_unix's: a success jumps past the password
    // module and pam_deny to the end of the primary block, a refusal ends it.
    QList<QByteArray> auth;
    // Only auth lines are collected, so positions in the list match the way PAM counts a jump,
    // with comments and blank lines left out.
    for (const QByteArray& line :
         test::readFile(dir.filePath(QStringLiteral("pamd/common-auth"))).split('\n'))
        if (line.startsWith("auth"))
            auth.append(line.simplified());
    qsizetype at = -1;
    // Ends at the first match, because at is then no longer negative.
    for (qsizetype i = 0; i < auth.size() && at < 0; ++i)
        if (auth.at(i).contains("pam_qstation.so"))
            at = i;
    QVERIFY2(at >= 0 && at + 1 < auth.size(), auth.join('\n').constData());
    QVERIFY2(auth.at(at + 1).contains("pam_unix.so"), auth.join('\n').constData());
    const QByteArray& line = auth.at(at);
    // The length counts both brackets: for "auth [a b] m" they stand at 5 and 9, giving 9 - 5 + 1
    // = 5 characters, "[a b]".
    const QByteArray control =
        line.mid(line.indexOf('['), line.indexOf(']') - line.indexOf('[') + 1);
    // die makes any other outcome final, while ignore hands the login on to the password module.
    QVERIFY2(control.contains("default=die") && control.contains("ignore=ignore"),
             control.constData());
    // Skips the 8 characters of "success=" and reads up to the next space, so "success=2
    // default=die" gives 2.
    const int jump = control.mid(control.indexOf("success=") + 8).split(' ').value(0).toInt();
    // A jump of 2 skips at + 1 and at + 2, the password module and pam_deny, and must land on
    // pam_permit at at + 3.
    QVERIFY2(at + 1 + jump < auth.size() && auth.at(at + 1 + jump).contains("pam_permit.so"),
             auth.join('\n').constData());
}

QTEST_GUILESS_MAIN(TestPamModule)
#include "TestPamModule.moc"
