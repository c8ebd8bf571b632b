// The SMB client's private settings folder, made in the temporary folder at
// start: when it cannot be made, no worker runs without it, and the log and
// every call say why.
#include "SmbShare.h"
#include "WorkerProcesses.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <optional>

using namespace quendrix;

class TestSmbClientHome : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void unmadeHomeIsTold_data();
    void unmadeHomeIsTold();
};

void TestSmbClientHome::cleanup()
{
    qunsetenv("TMPDIR");
}

void TestSmbClientHome::unmadeHomeIsTold_data()
{
    QTest::addColumn<QString>("tmpdir"); // under the test's folder
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("reason");
    QTest::newRow("temporary folder is a file") << "file" << false << "Not a directory";
    QTest::newRow("temporary folder missing") << "missing" << false << "(TMPDIR) does not exist";
    QTest::newRow("settings cannot be written") << "" << true << "smb.conf";
}

void TestSmbClientHome::unmadeHomeIsTold()
{
    QFETCH(QString, tmpdir);
    QFETCH(bool, diskFull);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    test::writeFile(dir.filePath(QStringLiteral("file")), "not a folder");
    qputenv("TMPDIR", QFile::encodeName(dir.filePath(tmpdir)));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^SMB client: .*") +
                                                          QRegularExpression::escape(reason)));
    std::optional<SmbShare> share;
    {
        std::optional<test::FileSizeLimit> full;
        if (diskFull)
            QVERIFY(full.emplace(0).active());
        share.emplace(SmbShare::Options{});
    }
    const IoResult r = share->read(QStringLiteral("\\\\PC1\\C\\x"));
    QVERIFY(!r.ok());
    QCOMPARE(r.status, IoResult::Status::Failed); // nothing was sent
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QCOMPARE(test::workerProcesses(), QList<pid_t>()); // none started
    // A folder half made is not left behind.
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral("quendrix-smb-*")}, QDir::AllEntries),
             QStringList());
}

QTEST_GUILESS_MAIN(TestSmbClientHome)
#include "TestSmbClientHome.moc"
