// Credentials files and smb:// addresses: the parts of the SMB backend that
// need no station.
#include "Settings.h"
#include "Share.h"
#include "SmbCredentials.h"
#include "SmbShare.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quendrix;

// Checks how credentials files are parsed or refused, and how UNC paths become smb URLs. Each
// function ending in _data fills a table, and Qt Test runs the function of the same name once per
// row. The file tests write a credentials file with chosen permissions into one temporary folder,
// shared by the whole run, and load it. One test goes further and passes a refused file through
// the settings into a share, where the reason must come back from every operation tried. The URL
// test is a pure string conversion and touches no file.
class TestSmbCredentials : public QObject {
    Q_OBJECT
private slots:
    void acceptsOwnerOnlyFiles_data();
    void acceptsOwnerOnlyFiles();
    void refusesUnsafeOrUselessFiles_data();
    void refusesUnsafeOrUselessFiles();
    void refusedFileFailsEveryAccessWithItsReason();
    void uncToUrl_data();
    void uncToUrl();

private:
    QString writeFile(const QByteArray& bytes, QFile::Permissions perms);
    QTemporaryDir m_dir;
    // Raised before each file is named, so the first is cred1 and no row meets a file, or
    // permissions, left by an earlier one.
    int m_count = 0;
};

// Returns the path of the new file, or an empty string when it cannot be opened or fully written.
QString TestSmbCredentials::writeFile(const QByteArray& bytes, QFile::Permissions perms)
{
    const QString path = m_dir.filePath(QStringLiteral("cred%1").arg(++m_count));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    f.close();
    // Set explicitly, because the mode a new file gets depends on the process's umask, and the
    // rows need exact permissions.
    QFile::setPermissions(path, perms);
    return path;
}

void TestSmbCredentials::acceptsOwnerOnlyFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QByteArray>("domain");
    QTest::newRow("three lines") << QByteArray("username=ali\npassword=secret\ndomain=CAFE\n")
                                 << QByteArray("ali") << QByteArray("secret") << QByteArray("CAFE");
    // The carriage return belongs to the line end: the password must be "s3", not "s3" with a CR
    // behind it.
    QTest::newRow("CR LF, no domain") << QByteArray("username=ali\r\npassword=s3\r\n")
                                      << QByteArray("ali") << QByteArray("s3") << QByteArray();
    // Only the line end is cut off. The blank after the equals sign and the one before the newline
    // are part of the password.
    QTest::newRow("blanks and non-ASCII kept in the password")
        << QByteArray("user=ali\npassword= pass wörd ü \n") << QByteArray("ali")
        << QByteArray(" pass wörd ü ") << QByteArray();
    // The line splits at its first equals sign, so "password=a=b" gives "a=b".
    QTest::newRow("equals sign inside the password, comment skipped")
        << QByteArray("# cafe\nusername=ali\npassword=a=b\n") << QByteArray("ali")
        << QByteArray("a=b") << QByteArray();
    // The last line also lacks a newline and must still be read.
    QTest::newRow("no password line: empty password")
        << QByteArray("username=ali") << QByteArray("ali") << QByteArray() << QByteArray();
}

void TestSmbCredentials::acceptsOwnerOnlyFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QByteArray, domain);
    const QString path = writeFile(text, QFile::ReadOwner | QFile::WriteOwner);
    const Result<SmbCredentials> c = SmbCredentials::load(path);
    QVERIFY2(c, qPrintable(c.error()));
    QCOMPARE(c->user, user);
    QCOMPARE(c->password, password);
    QCOMPARE(c->domain, domain);
    QVERIFY(!c->isGuest());
}

void TestSmbCredentials::refusesUnsafeOrUselessFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("perms");
    QTest::addColumn<QString>("why");
    const int owner = int(QFile::ReadOwner | QFile::WriteOwner);
    // Valid content, so in the rows using it only the permissions can cause the refusal.
    const QByteArray good = "username=ali\npassword=top secret\n";
    QTest::newRow("readable by everyone")
        << good << int(owner | QFile::ReadOther) << QStringLiteral("others than its owner");
    QTest::newRow("readable by the group")
        << good << int(owner | QFile::ReadGroup) << QStringLiteral("others than its owner");
    QTest::newRow("writable by the group")
        << good << int(owner | QFile::WriteGroup) << QStringLiteral("others than its owner");
    QTest::newRow("empty") << QByteArray() << owner << QStringLiteral("no username=");
    QTest::newRow("no user") << QByteArray("password=top secret\n") << owner
                             << QStringLiteral("no username=");
    // The text "-" is a marker, not content: the test swaps in a path that was never created.
    QTest::newRow("missing") << QByteArray("-") << owner
                             << QStringLiteral("No such file or directory");
}

void TestSmbCredentials::refusesUnsafeOrUselessFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(int, perms);
    QFETCH(QString, why);
    QString path = writeFile(text, QFile::Permissions(perms));
    if (text == "-")
        path = m_dir.filePath(QStringLiteral("nothing-here"));
    const Result<SmbCredentials> refused = SmbCredentials::load(path);
    QVERIFY(!refused);
    const QString& error = refused.error();
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.contains(why), qPrintable(error));
    // The error may name the file but must not repeat its password, since errors end up in logs
    // and messages.
    QVERIFY(!error.contains(QStringLiteral("top secret")));
}

void TestSmbCredentials::refusedFileFailsEveryAccessWithItsReason()
{
    const QString path = writeFile("username=ali\npassword=top secret\n",
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    Settings settings;
    settings.smbCredentials = path;
    // Must be registered before the warning is logged; Qt Test also fails the test if no such
    // warning arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    const auto share = makeShare(settings);
    const QString unc = QStringLiteral("\\\\PC1\\C\\x.inf");
    const IoResult r = share->read(unc);
    QVERIFY(!r.ok());
    // The message opens with the station file the caller asked for; the credentials file's path
    // follows as the reason.
    QVERIFY(r.error.startsWith(QStringLiteral("Cannot open file \"\\\\PC1\\C\\x.inf\".")));
    QVERIFY2(r.error.contains(path), qPrintable(r.error));
    QVERIFY(!r.error.contains(QStringLiteral("top secret")));
    const IoResult w = share->write(unc, "1");
    QVERIFY(w.error.startsWith(QStringLiteral("Cannot create file")));
    // ServerPicker's lock goes the same way, with the same reason.
    bool taken = true;
    // Starts as true, so the check below proves that the failing call itself set it to false.
    const IoResult lock = share->createExclusive(unc, "1", &taken);
    QVERIFY(!lock.ok());
    QVERIFY(!taken);
    QVERIFY2(lock.error.contains(path), qPrintable(lock.error));
}

// An empty url column means that the path must be refused.
void TestSmbCredentials::uncToUrl_data()
{
    QTest::addColumn<QString>("unc");
    QTest::addColumn<QString>("url");
    QTest::newRow("command file")
        << QStringLiteral("\\\\PC3\\C\\Program Files\\Vorlandix\\QuendrixNet\\command\\command.inf")
        << QStringLiteral("smb://PC3/C/Program%20Files/Vorlandix/QuendrixNet/command/command.inf");
    // Unescaped, "#" or "?" would end the path part of the URL, and a bare "%" would read as the
    // start of an escape.
    QTest::newRow("URL characters escaped") << QStringLiteral("\\\\PC1\\C\\a%b#c?d@e;f")
                                            << QStringLiteral("smb://PC1/C/a%25b%23c%3Fd%40e%3Bf");
    // Each of the three letters is two bytes in UTF-8, hence six escapes.
    QTest::newRow("non-ASCII as UTF-8")
        << QStringLiteral("\\\\PC1\\C\\ملف") << QStringLiteral("smb://PC1/C/%D9%85%D9%84%D9%81");
    // A host name reaches the worker as UTF-8 once, not encoded twice.
    QTest::newRow("non-ASCII host")
        << QStringLiteral("\\\\حاسوب\\C\\x") << QStringLiteral("smb://حاسوب/C/x");
    QTest::newRow("no file below the share") << QStringLiteral("\\\\PC1\\C") << QString();
    QTest::newRow("climbs out") << QStringLiteral("\\\\PC1\\C\\..\\x") << QString();
    QTest::newRow("empty part") << QStringLiteral("\\\\PC1\\C\\\\x") << QString();
    QTest::newRow("slash inside a name") << QStringLiteral("\\\\PC1\\C\\a/b") << QString();
    // In a URL, text before "@" in the host part is a user name, so "u@PC1" would change who logs
    // in.
    QTest::newRow("user inside the host") << QStringLiteral("\\\\u@PC1\\C\\x") << QString();
    // A single leading backslash names no host, so "C" must not be taken for one.
    QTest::newRow("no server") << QStringLiteral("\\C\\Program Files\\x") << QString();
}

void TestSmbCredentials::uncToUrl()
{
    QFETCH(QString, unc);
    QFETCH(QString, url);
    QCOMPARE(SmbShare::toUrl(unc), url);
}

QTEST_GUILESS_MAIN(TestSmbCredentials)
#include "TestSmbCredentials.moc"
