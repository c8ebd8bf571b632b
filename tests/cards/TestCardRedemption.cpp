/*
 * Exercises the life of a prepaid card at the desk: it is claimed for a station, its session is
 * opened, and it is then given back with the minutes left or cancelled. Each test starts from a
 * fresh table with three known cards and works through CardRedemption, then reads the cards
 * through a separate connection, so that what was stored is checked and not what the desk
 * remembers. Sessions are asked of the desk itself. The last test turns the table back into older
 * layouts and runs the same path after reopening it.
 */
#include "CardRedemption.h"
#include "CardTable.h"
#include "CardTestSupport.h"
#include "ServerTexts.h"
#include "UsageKind.h"

#include <QSqlQuery>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
// A fixed moment, so the stored texts can be compared exactly: the first use becomes 2026-03-02
// 17:05:09, and the uses written later fall on the day 2026-03-02.
const QDateTime at(QDate(2026, 3, 2), QTime(17, 5, 9));

// A card table with three cards put in as the counter would find them.
struct Cards {
    // Must stay above desk: members are built in this order and destroyed in reverse, so the drive
    // exists before the desk is made from it and the folder outlives the desk.
    CardTree tree;
    CardRedemption desk{tree.drive, 0};

    Cards()
    {
        CardDatabase db;
        Q_ASSERT(db.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0)
                     .isEmpty());
        QSqlQuery q(db.db());
        // In the fresh table the three rows get Auto 1, 2 and 3, matching the digits their numbers
        // begin with; claims() relies on this when it looks up a row by card - 1. Card 2 still
        // carries the unused text although it has a first use, since that text stands for any card
        // that is free and has minutes left.
        const QString games = usageKindText(UsageKind::Games);
        const QString net = usageKindText(UsageKind::Internet);
        // 1: new 30-minute games card; 2: internet card used once before, 12 left;
        // 3: used up.
        const bool ok = q.exec(
            u"INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, UseFirstTime, Kind) VALUES "
            "('1AB123C2G', 30, '%1', 30, 15, NULL, '%2'),"
            "('2QZ9D1I', 60, '%1', 12, 15, '2026-03-01 10:00:00', '%3'),"
            "('3XY7777K4G', 15, '%4', 0, 7.5, '2026-02-01 09:00:00', '%2')"_s.arg(
                unusedCardText, games, net, usedUpCardText));
        Q_ASSERT(ok);
        Q_UNUSED(ok);
        db.close();
        Q_ASSERT(desk.open().isEmpty());
    }
    QList<CardRow> rows() const { return readCards(tree.cardFile()); }
    // The uses written down: card, station, slot, kind, day and minutes.
    QStringList uses() const
    {
        CardDatabase db;
        QStringList out;
        // An unreadable table gives a marker, so it can't pass for one without uses.
        if (!db.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadOnly, 0)
                 .isEmpty())
            return {u"<unread>"_s};
        QSqlQuery q(db.db());
        q.exec(u"SELECT Auto, Station, Slot, Kind, Day, Minutes FROM CardUses ORDER BY Id"_s);
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < 6; ++i)
                cells << q.value(i).toString();
            // One use becomes one line: 13 minutes off card 1 at PC1, slot 0, gives "1 PC1 0", the
            // kind, then "2026-03-02 13".
            out << cells.join(u' ');
        }
        return out;
    }
};
} // namespace

class TestCardRedemption : public QObject {
    Q_OBJECT
private slots:
    void claims_data();
    void claims();
    void oneCardOneStation();
    void givingBack_data();
    void givingBack();
    void cancelRestoresTheCard();
    void olderLayoutsAreUpgraded_data();
    void olderLayoutsAreUpgraded();
};

void TestCardRedemption::claims_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QString>("firstUse"); // UseFirstTime after the claim
    using O = CardClaim::Outcome;
    QTest::newRow("new card") << u"1AB123C2G"_s << int(O::Claimed) << 30
                              << u"2026-03-02 17:05:09"_s;
    QTest::newRow("used before: first use kept")
        << u"2QZ9D1I"_s << int(O::Claimed) << 12 << u"2026-03-01 10:00:00"_s;
    QTest::newRow("used up") << u"3XY7777K4G"_s << int(O::UsedUp) << 0 << QString();
    // Well formed and one digit away from card 1, so the lookup itself has to answer Unknown.
    QTest::newRow("unknown") << u"1AB124C2G"_s << int(O::Unknown) << 0 << QString();
    // Odd input never reaches the table.
    QTest::newRow("lower case") << u"1ab123c2g"_s << int(O::Unknown) << 0 << QString();
    // Pasted into SQL text, this would match all rows; as a plain value it matches none.
    QTest::newRow("quote") << u"1AB123C2G' OR '1'='1"_s << int(O::Unknown) << 0 << QString();
    // The first character is an Arabic-Indic one, which Unicode-aware digit tests accept, so the
    // check has to be for ASCII digits.
    QTest::newRow("arabic digits") << u"١AB123C2G"_s << int(O::Unknown) << 0 << QString();
    // In a regular expression a closing $ also matches just before a final line feed, so a pattern
    // ending that way would let this through.
    QTest::newRow("control char") << u"1AB123C2G\n"_s << int(O::Unknown) << 0 << QString();
    // The escape takes three octal digits, \000, so the text is 1AB12, a NUL, then 3C2G. Cutting
    // it at the NUL would change the number.
    QTest::newRow("nul") << QString(u"1AB12\0003C2G"_s) << int(O::Unknown) << 0 << QString();
    // Has the form of a card number in all but its length.
    QTest::newRow("long") << QString(4000, u'1') + u"AB1C2G"_s << int(O::Unknown) << 0 << QString();
    QTest::newRow("empty") << QString() << int(O::Unknown) << 0 << QString();
}

void TestCardRedemption::claims()
{
    QFETCH(QString, number);
    QFETCH(int, outcome);
    QFETCH(int, minutes);
    QFETCH(QString, firstUse);
    Cards cards;
    const QList<CardRow> before = cards.rows();
    const CardClaim c = cards.desk.claim(number, u"PC3"_s, 2, at);
    QCOMPARE(int(c.outcome), outcome);
    QCOMPARE(c.minutes, minutes);
    const auto held = cards.desk.sessions();
    // A failed read of the sessions is told apart from an empty list.
    QVERIFY(held);
    // A refused claim must leave no trace: all fields of all three cards stay as they were and no
    // session is opened.
    if (c.outcome != CardClaim::Outcome::Claimed) {
        QCOMPARE(cards.rows().size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(cards.rows().at(i).fields, before.at(i).fields);
        QVERIFY(held->isEmpty());
        return;
    }
    const CardRow row = cards.rows().at(int(c.card) - 1);
    QCOMPARE(row["Num"].toString(), number);
    QCOMPARE(row["Used"].toString(), inUseCardText);
    // A new card takes the time of the claim, while card 2 keeps the first use it already had.
    QCOMPARE(row["UseFirstTime"].toString(), firstUse);
    // ReminTime is written at the end of the use only.
    QCOMPARE(row["ReminTime"].toInt(), minutes);
    QCOMPARE(held->size(), 1);
    QCOMPARE(held->first().card, c.card);
    QCOMPARE(held->first().station, u"PC3"_s);
    QCOMPARE(held->first().slot, 2);
    QCOMPARE(held->first().opened, false);
}

void TestCardRedemption::oneCardOneStation()
{
    Cards cards;
    const CardClaim first = cards.desk.claim(u"1AB123C2G"_s, u"PC1"_s, 0, at);
    QCOMPARE(first.outcome, CardClaim::Outcome::Claimed);
    QCOMPARE(first.kind, CardKind::Games);
    // A second desk on the same file: the counter's two stations asking at once.
    CardRedemption other(cards.tree.drive, 0);
    QCOMPARE(other.open(), QString());
    // The claim is held in the table and not in the desk object, so a second desk sees it as well.
    QCOMPARE(other.claim(u"1AB123C2G"_s, u"PC2"_s, 1, at).outcome, CardClaim::Outcome::InUse);
    // The station that holds the card is refused too: repeating a claim doesn't hand the card out
    // again.
    QCOMPARE(cards.desk.claim(u"1AB123C2G"_s, u"PC1"_s, 0, at).outcome, CardClaim::Outcome::InUse);
    QCOMPARE(cards.desk.sessions()->size(), 1);
}

void TestCardRedemption::givingBack_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("remin");
    QTest::addColumn<QString>("used");
    QTest::newRow("some left") << 17 << 17 << unusedCardText;
    QTest::newRow("all left") << 30 << 30 << unusedCardText;
    QTest::newRow("none left") << 0 << 0 << usedUpCardText;
    QTest::newRow("below zero") << -3 << 0 << usedUpCardText;
    // Never more than the card held when the use began.
    QTest::newRow("more than the card had") << 45 << 30 << unusedCardText;
}

void TestCardRedemption::givingBack()
{
    QFETCH(int, left);
    QFETCH(int, remin);
    QFETCH(QString, used);
    Cards cards;
    const CardClaim c = cards.desk.claim(u"1AB123C2G"_s, u"PC1"_s, 0, at);
    QCOMPARE(cards.desk.opened(c.card), QString());
    QCOMPARE(cards.desk.sessions()->first().opened, true);
    // The minutes left are held between 0 and the 30 the card had: 17 stays 17, -3 becomes 0 and
    // 45 becomes 30.
    QCOMPARE(cards.desk.giveBack(c.card, left, at.addSecs(60)), QString());
    // The same end told twice changes nothing more.
    QCOMPARE(cards.desk.giveBack(c.card, 0, at.addSecs(120)), QString());
    const CardRow row = cards.rows().first();
    QCOMPARE(row["ReminTime"].toInt(), remin);
    QCOMPARE(row["Used"].toString(), used);
    // The use is written down once, with what it took off the card.
    QCOMPARE(
        cards.uses(),
        QStringList{
            u"1 PC1 0 %1 2026-03-02 %2"_s.arg(usageKindText(UsageKind::Games)).arg(30 - remin)});
    QVERIFY(cards.desk.sessions()->isEmpty());
    const CardClaim again = cards.desk.claim(u"1AB123C2G"_s, u"PC2"_s, 1, at.addSecs(600));
    // A card with minutes left can be claimed again at another station, with just those minutes;
    // one at 0 is refused as used up.
    QCOMPARE(again.outcome, remin > 0 ? CardClaim::Outcome::Claimed : CardClaim::Outcome::UsedUp);
    QCOMPARE(again.minutes, remin);
}

// Card 1 covers a first use that has to be emptied again, card 2 an earlier one that has to
// survive. Whole rows are compared, so the state text and the minutes are covered as well.
void TestCardRedemption::cancelRestoresTheCard()
{
    Cards cards;
    const QList<CardRow> before = cards.rows();
    for (const QString& num : {u"1AB123C2G"_s, u"2QZ9D1I"_s}) {
        const CardClaim c = cards.desk.claim(num, u"PC1"_s, 0, at);
        QCOMPARE(c.outcome, CardClaim::Outcome::Claimed);
        QCOMPARE(cards.desk.cancel(c.card), QString());
    }
    const QList<CardRow> after = cards.rows();
    for (int i = 0; i < before.size(); ++i)
        QCOMPARE(after.at(i).fields, before.at(i).fields);
    QVERIFY(cards.desk.sessions()->isEmpty());
}

void TestCardRedemption::olderLayoutsAreUpgraded_data()
{
    // Layout 1 has none of the three side tables; layout 2 has CardSessions, but without its
    // Request column. Setting user_version makes the file call itself the older layout.
    QTest::addColumn<QStringList>("back"); // what turns a table of now into the older one
    QTest::newRow("layout 1") << QStringList{u"DROP TABLE CardSessions"_s, u"DROP TABLE CardMade"_s,
                                             u"DROP TABLE CardUses"_s, u"PRAGMA user_version=1"_s};
    QTest::newRow("layout 2") << QStringList{u"ALTER TABLE CardSessions DROP COLUMN Request"_s,
                                             u"DROP TABLE CardMade"_s, u"DROP TABLE CardUses"_s,
                                             u"PRAGMA user_version=2"_s};
}

void TestCardRedemption::olderLayoutsAreUpgraded()
{
    QFETCH(QStringList, back);
    Cards cards;
    // The desk lets go of the file before its layout is changed underneath it, and the open()
    // further down then meets the older layout.
    cards.desk.close();
    {
        CardDatabase db;
        QCOMPARE(
            db.open(cards.tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
            QString());
        QSqlQuery q(db.db());
        for (const QString& sql : back)
            QVERIFY2(q.exec(sql), qPrintable(sql));
    }
    QCOMPARE(cards.desk.open(), QString());
    // The steps from here touch what the older layouts lack: the claim needs CardSessions and its
    // Request column, and giving back needs CardUses. The three cards themselves must come through
    // the upgrade.
    const CardClaim c = cards.desk.claim(u"1AB123C2G"_s, u"PC1"_s, 0, at, u"5f0c"_s);
    QCOMPARE(c.outcome, CardClaim::Outcome::Claimed);
    QCOMPARE(cards.desk.sessions()->first().request, u"5f0c"_s);
    QCOMPARE(cards.desk.giveBack(c.card, 10, at.addSecs(1200)), QString());
    QCOMPARE(cards.rows().size(), 3);
    QCOMPARE(cards.uses().size(), 1);
}

QTEST_GUILESS_MAIN(TestCardRedemption)
#include "TestCardRedemption.moc"
