// The counter's tree as the set-up makes it, before any share is set up.
#include "Paths.h"
#include "SetupTree.h"

#include <QtTest>
#include <sys/stat.h>

using namespace quendrix;

class TestServerTree : public QObject {
    Q_OBJECT
private slots:
    void tablesAreTheCountersAlone();
};

void TestServerTree::tablesAreTheCountersAlone()
{
    // Whatever the umask, nobody else may list the ledger, the cards or the
    // café's identity, from the first start on.
    const mode_t before = ::umask(0);
    QTemporaryDir dir;
    const QString driveC = dir.filePath(QStringLiteral("C"));
    const Result<> made = setup::createServerTree(driveC, {QStringLiteral("PC1")});
    ::umask(before);
    QCOMPARE(made.error(), QString());
    const DrivePaths drive(driveC);
    const QString data = QFileInfo(drive.toLocal(win::controlDataFolder)).path();
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(data).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
    // Made again over an open one (a tree from before), it is closed too.
    QVERIFY(::chmod(QFile::encodeName(data).constData(), 0755) == 0);
    QCOMPARE(setup::createServerTree(driveC, {QStringLiteral("PC1")}).error(), QString());
    QCOMPARE(::stat(QFile::encodeName(data).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));
}

QTEST_GUILESS_MAIN(TestServerTree)
#include "TestServerTree.moc"
