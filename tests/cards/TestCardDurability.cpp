#include "CardTestSupport.h"

#include <QProcess>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

class TestCardDurability : public QObject {
    Q_OBJECT
private slots:
    void killedRunKeepsEveryFinishedCardWhole();
};

void TestCardDurability::killedRunKeepsEveryFinishedCardWhole()
{
    CardTree tree;
    QProcess child;
    child.start(QStringLiteral(CARD_MAKER_CHILD), {tree.drive.root()});
    QVERIFY(child.waitForStarted());
    QStringList reported;
    while (reported.size() < 25) {
        QVERIFY2(child.waitForReadyRead(30000), "the card maker stopped answering");
        while (child.canReadLine())
            reported << QString::fromLatin1(child.readLine()).trimmed();
    }
    child.kill(); // SIGKILL: no clean-up, no close of the database
    QVERIFY(child.waitForFinished(30000));
    while (child.canReadLine())
        reported << QString::fromLatin1(child.readLine()).trimmed();

    const QList<CardRow> rows = readCards(tree.cardFile());
    QStringList stored;
    for (const CardRow& r : rows) {
        // Every row is a whole card: no empty row, no half-set fields.
        QVERIFY2(cardNumberPattern().match(r["Num"].toString()).hasMatch(),
                 qPrintable(r["Num"].toString()));
        QCOMPARE(r["Time1"].toInt(), 15);
        QCOMPARE(r["ReminTime"].toInt(), 15);
        QCOMPARE(r["Cost"].toDouble(), 7.5);
        QCOMPARE(r["Used"].toString(), u"غير مستخدم"_s);
        stored << r["Num"].toString();
    }
    // Every card reported as made is there, in order; at most the one being
    // committed at the kill may be there unreported.
    QVERIFY(stored.size() >= reported.size());
    QVERIFY(stored.size() <= reported.size() + 1);
    QCOMPARE(stored.mid(0, reported.size()), reported);
}

QTEST_GUILESS_MAIN(TestCardDurability)
#include "TestCardDurability.moc"
