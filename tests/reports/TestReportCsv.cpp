/*
 * Checks the CSV text of a report table byte for byte, and that a failed save leaves the folder as
 * it was. The save test first writes a small file that must survive, then makes two saves fail,
 * one to a new name and one over that file, either under a size limit in this process or in a
 * child run as another user. Both ways end in the same checks on the error texts and the folder's
 * files.
 */
#include "ReportCsv.h"
#include "ReportTable.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <pwd.h>
#include <unistd.h>

using namespace quendrix;

namespace {
QByteArray bytesOf(const QString& path)
{
    // A file that can't be opened gives a marker instead of empty bytes, so a vanished file can't
    // pass for an emptied one.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const ReportTable kOneRow{QStringLiteral("t"), {QStringLiteral("a")}, {{7.5}}};
} // namespace

class TestReportCsv : public QObject {
    Q_OBJECT
private slots:
    void trickyCellsBecomeSafeFields();
    void failedSaveLeavesNoHalfFile_data();
    void failedSaveLeavesNoHalfFile();
};

void TestReportCsv::trickyCellsBecomeSafeFields()
{
    const QDateTime local(QDate(2026, 1, 15), QTime(10, 0, 0, 123));
    const ReportTable table{
        QStringLiteral("سجل الأحداث"),
        {QStringLiteral("اسم الكومبيوتر"), QStringLiteral("المبلغ"), QStringLiteral("الوقت"),
         QStringLiteral("ملاحظة")},
        {
            {QStringLiteral("PC \"3\""), 7.5, QDate(2026, 1, 15), QStringLiteral("a,b")},
            {QStringLiteral("=HYPERLINK(\"http://x\")"), -2.25, local,
             QStringLiteral("one\r\ntwo")},
            {QStringLiteral("+1"), qint64(15), QVariant(), QStringLiteral("-5")},
            {QStringLiteral("@SUM(A1)"), QVariant(), QVariant(), QStringLiteral("\tx")},
            {QStringLiteral("جهاز المدير"), 0.1 + 0.2, QVariant(), QStringLiteral("\rx")},
            {QStringLiteral("a = b"), 1e21, QVariant(), QString()},
        }};
    // Text starting with =, +, -, @, tab or carriage return gets an apostrophe in front; the
    // number -2.25 doesn't, nor does "a = b", whose sign is not first. Quotes go around a field
    // holding a comma, a quote or a line break character, so the carriage return cell is quoted
    // and the tab cell isn't. The sum 0.1 + 0.2 must come out as 0.3, without its binary rounding
    // tail.
    const QByteArray expected =
        QByteArray("\xEF\xBB\xBF") +
        QStringLiteral("اسم الكومبيوتر,المبلغ,الوقت,ملاحظة\r\n"
                       "\"PC \"\"3\"\"\",7.5,2026-01-15,\"a,b\"\r\n"
                       "\"'=HYPERLINK(\"\"http://x\"\")\",-2.25,2026-01-15 10:00:00.123,"
                       "\"one\r\ntwo\"\r\n"
                       "'+1,15,,'-5\r\n"
                       "'@SUM(A1),,,'\tx\r\n"
                       "جهاز المدير,0.3,,\"'\rx\"\r\n"
                       "a = b,1e+21,,\r\n")
            .toUtf8();
    QCOMPARE(toCsv(table), expected);
}

void TestReportCsv::failedSaveLeavesNoHalfFile_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else a full disk
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only folder") << true;
}

void TestReportCsv::failedSaveLeavesNoHalfFile()
{
    QFETCH(bool, readOnlyFolder);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("takings.csv"));
    const QString older = dir.filePath(QStringLiteral("older.csv"));
    QCOMPARE(saveCsv(kOneRow, older, older), QString());
    const QByteArray olderBytes = bytesOf(older);
    // Each row takes 10 bytes, four two-byte letters and the line end, so the file would need some
    // 20,000 bytes against 11 for the one-row table.
    const ReportTable big{QStringLiteral("t"),
                          {QStringLiteral("a")},
                          QList<QVariantList>(2000, QVariantList{QStringLiteral("جهاز")})};

    QString error;
    QString errorOverOlder;
    if (readOnlyFolder) {
        // Root writes anywhere: the save runs as nobody, in a folder of root's.
        const passwd* nobody = ::getpwnam("nobody");
        // Skips this data row only; the full disk row runs without root.
        if (::geteuid() != 0 || !nobody)
            QSKIP("needs root to run a step as an unprivileged user");
        // QTemporaryDir makes the folder for its owner alone, so others are let in to enter and
        // read it, but not to write.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
        for (const QString& target : {path, older}) {
            QProcess child;
            child.start(QStringLiteral("setpriv"),
                        {QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                         QStringLiteral("--regid=%1").arg(nobody->pw_gid),
                         QStringLiteral("--clear-groups"), QStringLiteral(CSV_SAVE_CHILD), target});
            QVERIFY(child.waitForFinished(60000));
            // The child returns 3 when its save gave an error; a save that went through would
            // return 0.
            QCOMPARE(child.exitCode(), 3);
            (target == path ? error : errorOverOlder) =
                QString::fromUtf8(child.readAllStandardOutput());
        }
    } else {
        // Lives for this block only, so it is gone before the folder is checked below.
        const test::FileSizeLimit disk(64);
        QVERIFY(disk.active());
        error = saveCsv(big, path, QStringLiteral("C:\\takings.csv"));
        errorOverOlder = saveCsv(big, older, older);
    }
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create file \"")), qPrintable(error));
    QVERIFY(!errorOverOlder.isEmpty());
    // Nothing under the chosen name, the older file whole, no temporary left.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(bytesOf(older), olderBytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("older.csv")});
}

QTEST_MAIN(TestReportCsv)
#include "TestReportCsv.moc"
