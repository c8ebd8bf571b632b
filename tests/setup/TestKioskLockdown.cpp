// Cron and at refused to the customers' account, in a folder standing for
// "/": what the set-up adds, what it keeps, and what undo puts back.
#include "KioskLockdown.h"
#include "support/TestFiles.h"

#include <QtTest>
#include <sys/stat.h>

using quendrix::setup::KioskLockdown;
using quendrix::test::readFile;
using quendrix::test::writeFile;

namespace {
// Has to equal what readFile gives for a file that is not there: after undo, the "no file yet" row
// compares the two directly.
const QByteArray none("<missing>");

// Looks at the entry itself, not at what a link points to, and keeps the permission bits with
// setuid, setgid and sticky. A path that cannot be examined gives 0.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}
} // namespace

class TestKioskLockdown : public QObject {
    Q_OBJECT
private slots:
    void init();
    void denyFiles_data();
    void denyFiles();
    void badNamesRefused_data();
    void badNamesRefused();
    void linksRefused();
    void allowFilesAndPam();

private:
    QString etc(const char* file) const
    {
        return m_dir->filePath(QStringLiteral("etc/")) + QLatin1String(file);
    }
    KioskLockdown lockdown(const QString& user = QStringLiteral("kiosk")) const
    {
        KioskLockdown l;
        l.root = m_dir->path();
        l.kioskUser = user;
        return l;
    }
    // Replaced by init() before each test and each data row; the old folder is deleted with its
    // object, so no row sees another's files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKioskLockdown::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("etc"))));
}

void TestKioskLockdown::denyFiles_data()
{
    QTest::addColumn<QByteArray>("before"); // both files; <missing>: no file
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("no file yet") << none << QByteArray("kiosk\n");
    QTest::newRow("other names kept")
        << QByteArray("alice\nbob\n") << QByteArray("alice\nbob\nkiosk\n");
    // The missing line break has to be added first, or the two names would run together as
    // "alicekiosk".
    QTest::newRow("no line break at the end")
        << QByteArray("alice") << QByteArray("alice\nkiosk\n");
    QTest::newRow("CR LF lines kept as they are")
        << QByteArray("alice\r\n") << QByteArray("alice\r\nkiosk\n");
    // Names are compared as whole lines: finding "kiosk" inside "kiosk2" would leave the account
    // without its own entry.
    QTest::newRow("a longer name is another account")
        << QByteArray("kiosk2\n") << QByteArray("kiosk2\nkiosk\n");
    QTest::newRow("already named: left alone")
        << QByteArray("alice\nkiosk\n") << QByteArray("alice\nkiosk\n");
}

void TestKioskLockdown::denyFiles()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    for (const char* file : {"cron.deny", "at.deny"}) {
        if (before != none) {
            writeFile(etc(file), before);
            // Mode 0640 differs from the 0644 a newly made file gets, so a file replaced without
            // its mode shows up below.
            QVERIFY(QFile::setPermissions(etc(file),
                                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        }
    }
    const KioskLockdown l = lockdown();
    QCOMPARE(l.apply(), QString());
    for (const char* file : {"cron.deny", "at.deny"}) {
        QCOMPARE(readFile(etc(file)), after);
        // The file's mode is its own (at reads at.deny as its group).
        QCOMPARE(modeOf(etc(file)), before == none ? mode_t(0644) : mode_t(0640));
    }
    // Only the two deny items are looked at, as the PAM item cannot be ok in a folder without a
    // PAM file.
    for (const auto& s : l.states())
        if (s.item == KioskLockdown::Item::CronDenied || s.item == KioskLockdown::Item::AtDenied)
            QVERIFY2(s.ok, qPrintable(s.file));
    // Again: nothing changes, the first backup stays the original.
    QCOMPARE(l.apply(), QString());
    for (const char* file : {"cron.deny", "at.deny"})
        QCOMPARE(readFile(etc(file)), after);
    // Undone: as before, byte for byte, and no backup left.
    QCOMPARE(l.undo(), QString());
    // Also shows that the second apply took no new backup: one taken then would bring back the
    // list with the name added. Where the account was named beforehand, its line stays.
    for (const char* file : {"cron.deny", "at.deny"})
        QCOMPARE(readFile(etc(file)), before);
    // In name order, as entryList sorts them.
    const QStringList left =
        before == none ? QStringList()
                       : QStringList{QStringLiteral("at.deny"), QStringLiteral("cron.deny")};
    // Hidden files are listed too, so a backup under a dotted name would be found.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("etc"))).entryList(QDir::Files | QDir::Hidden),
             left);
    // With nothing left to undo, undo still reports success.
    QCOMPARE(l.undo(), QString());
}

void TestKioskLockdown::badNamesRefused_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("empty") << QString();
    // Written as it is, this name would put a second account, root, on a line of its own.
    QTest::newRow("a second line") << QStringLiteral("kiosk\nroot");
    QTest::newRow("a path") << QStringLiteral("../kiosk");
    QTest::newRow("capitals") << QStringLiteral("Kiosk");
    QTest::newRow("a space") << QStringLiteral("kiosk root");
    // Made of lower-case letters alone, so that only its length can get it refused.
    QTest::newRow("too long") << QString(33, u'k');
}

void TestKioskLockdown::badNamesRefused()
{
    QFETCH(QString, user);
    QVERIFY(!lockdown(user).apply().isEmpty());
    // The name has to be checked before anything is written: a refusal leaves no deny file and no
    // backup behind.
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("etc"))).entryList(QDir::Files | QDir::Hidden),
             QStringList());
}

void TestKioskLockdown::linksRefused()
{
    writeFile(m_dir->filePath(QStringLiteral("elsewhere")), "alice\n");
    // The link leads out of etc, so adding the name through it would change a file the set-up has
    // no business with.
    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), etc("cron.deny")));
    const QString error = lockdown().apply();
    QVERIFY2(error.contains(QStringLiteral("symbolic link")), qPrintable(error));
    QCOMPARE(readFile(m_dir->filePath(QStringLiteral("elsewhere"))), QByteArray("alice\n"));
}

void TestKioskLockdown::allowFilesAndPam()
{
    using Item = KioskLockdown::Item;
    const KioskLockdown l = lockdown();
    // Asks states() afresh on each call, so files written between the checks count although l
    // stays the same. An item missing from the list also gives false; the checks that expect true
    // show that the cron and PAM items are really there.
    auto okOf = [&](Item item) {
        for (const auto& s : l.states())
            if (s.item == item)
                return s.ok;
        return false;
    };
    // An allow file that names the account lets it in whatever the deny file says.
    QVERIFY(okOf(Item::CronNotAllowed));
    writeFile(etc("cron.allow"), "root\nkiosk\n");
    QVERIFY(!okOf(Item::CronNotAllowed));
    // An allow file by itself is no fault; only one that names the account is.
    writeFile(etc("at.allow"), "root\n");
    QVERIFY(okOf(Item::AtNotAllowed));
    // The PAM module: called, not only named in a comment.
    QVERIFY(!okOf(Item::PamModule));
    writeFile(etc("pam.d/common-account"),
              "# pam_quendrix.so is ours\naccount required pam_unix.so\n");
    QVERIFY(!okOf(Item::PamModule));
    // The bracketed control holds a space and a tab precedes the module, so splitting the line at
    // single spaces would miss the call.
    writeFile(
        etc("pam.d/common-account"),
        "account [success=1 default=ignore] pam_unix.so\naccount required\tpam_quendrix.so\n");
    QVERIFY(okOf(Item::PamModule));
}

// Needs no display: only a QCoreApplication is made.
QTEST_GUILESS_MAIN(TestKioskLockdown)
#include "TestKioskLockdown.moc"
