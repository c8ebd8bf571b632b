// The installed server's first start: a missing tree is offered, made on Yes,
// left alone on No, and whatever is already there is kept.
#include "FirstStart.h"
#include "Ledger.h"
#include "Messages.h"
#include "SetupTree.h"
#include "support/TestFiles.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;

// Qt Test runs ensureTree once for each row of ensureTree_data, so each row gets a fresh temporary
// drive and a fresh message recorder.
class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void ensureTree_data();
    void ensureTree();
};

namespace {

// Gives paths relative to dir, so the +1 drops the slash after it; dir must not end in a slash
// itself. Only files are listed: an empty folder left behind would not show.
QStringList filesUnder(const QString& dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(dir.size() + 1);
    // QDirIterator promises no order, so the list is sorted to let two listings be compared
    // directly.
    out.sort();
    return out;
}

const QString registry =
    QStringLiteral("Program Files/Vorlandix/QuendrixServer/commandServer/ComputersConect.inf");
const QString tariffs =
    QStringLiteral("Program Files/Vorlandix/QuendrixServer/commandServer/costControl.inf");
const QString ledger =
    QStringLiteral("Program Files/Vorlandix/QuendrixServer/Data/Control/Ledger.db");

} // namespace

void TestFirstStart::ensureTree_data()
{
    // These names must match the QFETCH names in ensureTree. "before" picks the starting state,
    // "answer" is the reply given, and the rest is what is expected.
    QTest::addColumn<QString>("before"); // none, full, partial, blocked
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("errorShown");

    // The reply is set to No here, so a ready result can't come from an accepted question.
    QTest::newRow("tree there: no question") << "full" << false << false << true << false;
    QTest::newRow("missing, declined: nothing made") << "none" << false << true << false << false;
    QTest::newRow("missing, accepted: made") << "none" << true << true << true << false;
    QTest::newRow("registry lost: made again, data kept")
        << "partial" << true << true << true << false;
    QTest::newRow("cannot be made: shown") << "blocked" << true << true << false << true;
}

void TestFirstStart::ensureTree()
{
    QFETCH(QString, before);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, ready);
    QFETCH(bool, errorShown);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Only a path so far: each branch below decides whether it becomes a folder or a file.
    QString driveC = dir.filePath(QStringLiteral("C"));
    const QByteArray myTariffs = "1.25\r\n0.75\r\n";
    QByteArray ledgerBytes;
    if (before == QLatin1String("full")) {
        QCOMPARE(setup::createServerTree(driveC, {QStringLiteral("PC1")}).error(), QString());
    } else if (before == QLatin1String("partial")) {
        QCOMPARE(setup::createServerTree(driveC).error(), QString());
        // Only the registry goes missing; the tariffs and the ledger stay, and their bytes are
        // held for the comparison at the end.
        QVERIFY(QFile::remove(QDir(driveC).filePath(registry)));
        test::writeFile(QDir(driveC).filePath(tariffs), myTariffs);
        ledgerBytes = test::readFile(QDir(driveC).filePath(ledger));
    } else if (before == QLatin1String("blocked")) {
        // A file where drive C's folder should be: no one, root included, makes folders in it.
        test::writeFile(driveC, "not a folder");
    } else {
        QVERIFY(QDir().mkpath(driveC));
    }
    const QByteArray registryBefore = test::readFile(QDir(driveC).filePath(registry));
    // Taken before ensureTree runs, so that any file it adds or removes shows as a difference.
    const QStringList filesBefore = filesUnder(driveC);

    RecordedMessages messages;
    // The reply has to be in place before ensureTree asks its question.
    messages.setAnswer(answer);
    FirstStart start{DrivePaths(driveC), messages};
    QCOMPARE(start.ensureTree(), ready);

    // The whole list is compared, so asking twice fails as well as not asking, and the question
    // must name the server folder under this drive.
    QCOMPARE(messages.asked(), asked
                                   ? QStringList{FirstStart::questionText(QDir(driveC).filePath(
                                         QStringLiteral("Program Files/Vorlandix/QuendrixServer")))}
                                   : QStringList{});
    QCOMPARE(messages.errors().size(), errorShown ? 1 : 0);
    // failureText with an empty reason serves as the expected beginning; what follows it in the
    // message is not checked.
    if (errorShown)
        QVERIFY2(messages.errors().constFirst().startsWith(FirstStart::failureText(QString())),
                 qPrintable(messages.errors().constFirst()));

    if (before == QLatin1String("full"))
        QCOMPARE(test::readFile(QDir(driveC).filePath(registry)), registryBefore);
    // Declined, blocked or already complete: the files must be the same as before. For the
    // declined row both listings are empty. The checks further down hold only for a tree just
    // made.
    if (!ready || before == QLatin1String("full")) {
        QCOMPARE(filesUnder(driveC), filesBefore);
        return;
    }
    // A fresh tree, empty registry: the board starts with no station listed.
    QCOMPARE(test::readFile(QDir(driveC).filePath(registry)), QByteArray());
    QVERIFY(QFileInfo::exists(QDir(driveC).filePath(ledger)));
    // Making the registry again must not reset the other files: the tariffs still read 1.25 and
    // 0.75, and the ledger matches byte for byte.
    if (before == QLatin1String("partial")) {
        QCOMPARE(test::readFile(QDir(driveC).filePath(tariffs)), myTariffs);
        QCOMPARE(test::readFile(QDir(driveC).filePath(ledger)), ledgerBytes);
    }
}

QTEST_GUILESS_MAIN(TestFirstStart)
#include "TestFirstStart.moc"
