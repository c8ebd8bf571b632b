// The server's start with a ledger that cannot open: the reason is said at
// once, not left for the first booking to find.
#include "BoardFixture.h"
#include "Paths.h"
#include "support/TestFiles.h"

#include <QtTest>

using namespace quendrix;

class TestServerStart : public QObject {
    Q_OBJECT
private slots:
    void aLedgerThatCannotOpenIsSaidAtStart_data();
    void aLedgerThatCannotOpenIsSaidAtStart();
};

void TestServerStart::aLedgerThatCannotOpenIsSaidAtStart_data()
{
    QTest::addColumn<QByteArray>("ledger"); // the file's bytes; empty: no file
    QTest::addColumn<QString>("why");
    QTest::newRow("missing") << QByteArray() << "Ledger.db";
    QTest::newRow("not a database") << QByteArray(4096, 'x') << "Ledger.db";
}

void TestServerStart::aLedgerThatCannotOpenIsSaidAtStart()
{
    QFETCH(QByteArray, ledger);
    QFETCH(QString, why);
    test::BoardFixture f({QStringLiteral("PC1")});
    const QString path =
        DrivePaths(f.driveC).toLocal(win::controlDataFolder) + QStringLiteral("/Ledger.db");
    QVERIFY(QFile::remove(path));
    if (!ledger.isEmpty())
        test::writeFile(path, ledger);
    auto app = f.makeApp();
    app->start();
    QCOMPARE(f.messages.errors().size(), 1);
    QVERIFY2(f.messages.errors().first().contains(why), qPrintable(f.messages.errors().first()));
}

QTEST_MAIN(TestServerStart)
#include "TestServerStart.moc"
