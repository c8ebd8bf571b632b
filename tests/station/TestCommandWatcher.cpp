// The command file's watcher sees both ways the file is written.
#include "CommandWatcher.h"
#include "support/TestFiles.h"

#include <QtTest>

using namespace quendrix::station;

// Changes the command file step by step and waits, after each step, until a check the watcher
// asked for has read the new content. Each data row names the steps, which one test body carries
// out in order with the same watcher, so a later step also shows that watching outlived the
// earlier ones.
class TestCommandWatcher : public QObject {
    Q_OBJECT
private slots:
    void everyWriteIsSeen_data();
    void everyWriteIsSeen();
};

void TestCommandWatcher::everyWriteIsSeen_data()
{
    QTest::addColumn<QStringList>("writes");
    auto list = [](const char* s) { return QString::fromLatin1(s).split(u' '); };
    QTest::newRow("in place") << list("inplace inplace inplace");
    QTest::newRow("replaced by rename, then in place") << list("rename inplace rename inplace");
    QTest::newRow("deleted, then made again") << list("delete create inplace");
}

void TestCommandWatcher::everyWriteIsSeen()
{
    QFETCH(QStringList, writes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("command.inf"));
    quendrix::test::writeFile(file, "0\r\n");
    // No poll in this test: only the watcher can tell.
    CommandWatcher watcher(file, CommandWatcher::Mode::WatchAndPoll, 24 * 3600 * 1000);
    // What the file held at each check the watcher asked for.
    QList<QByteArray> seen;
    connect(&watcher, &CommandWatcher::checkDue, this,
            [&] { seen << quendrix::test::readFile(file); });
    watcher.start();
    QVERIFY(watcher.watchingFile());

    int round = 0;
    for (const QString& how : writes) {
        // Each round writes its own number, 1 then 2 and so on, so content seen in an earlier
        // round cannot satisfy this wait.
        const QByteArray bytes = QByteArray::number(++round) + "\r\n";
        if (how == u"inplace") {
            // ReadWrite does not truncate: three new bytes cover the three old ones. Leaving the
            // block closes f, which flushes them before the wait.
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QCOMPARE(f.write(bytes), bytes.size());
        } else if (how == u"rename") {
            quendrix::test::writeFile(file + QStringLiteral(".new"), bytes);
            // The name now leads to a different file; a watch tied to the old one would miss the
            // in-place write that follows.
            QVERIFY(std::rename(qPrintable(file + QStringLiteral(".new")), qPrintable(file)) == 0);
        } else if (how == u"delete") {
            QVERIFY(QFile::remove(file));
        } else {
            quendrix::test::writeFile(file, bytes);
        }
        const QByteArray expected = how == u"delete" ? QByteArray("<missing>") : bytes;
        QTRY_VERIFY2_WITH_TIMEOUT(seen.contains(expected), qPrintable(how), 20000);
    }
}

QTEST_GUILESS_MAIN(TestCommandWatcher)
#include "TestCommandWatcher.moc"
