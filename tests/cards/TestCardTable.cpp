/*
 * Covers how cards are numbered, priced and stored, and what the table does when storing fails.
 * The number format and the order of random draws are checked without a database; the other tests
 * make cards with addCard() on a temporary drive and read them back through a separate connection.
 * Fixed random values are used where the exact number matters, the system source elsewhere. The
 * failure tests cover a closed table, a missing or foreign file, a lock held by another connection
 * and a full disk, and check that no partial card is left and that earlier cards survive.
 */
#include "CardNumber.h"
#include "CardTable.h"
#include "CardTestSupport.h"

#include <QSet>
#include <QSqlError>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace quendrix;
using namespace quendrix::test;

class TestCardTable : public QObject {
    Q_OBJECT
private slots:
    void cardNumberFormat_data();
    void cardNumberFormat();
    void drawOrder();
    void secureDrawsCoverTheirRange();
    void schema();
    void twoHourInternetCardFields();
    void costOfEachCategory_data();
    void costOfEachCategory();
    void numbersOfManyCardsAreDistinct();
    void closedTableStoresNothing();
    void missingOrForeignFileIsAnError();
    void lockedTableKeepsEarlierCards();
    void fullDiskKeepsEarlierCards();
    void rowOfNum();
};

void TestCardTable::cardNumberFormat_data()
{
    QTest::addColumn<qint64>("autoValue");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("expected");
    QTest::addRow("quarter games, number 0")
        << qint64(1) << 0 << int(CardCategory::QuarterHour) << int(CardKind::Games) << "1AB0D4G";
    QTest::addRow("half internet")
        << qint64(27) << 9 << int(CardCategory::HalfHour) << int(CardKind::Internet) << "27AB9D2I";
    QTest::addRow("hour, no leading zeros")
        << qint64(305) << 40 << int(CardCategory::Hour) << int(CardKind::Games) << "305AB40D1G";
    // The highest signed 32-bit Auto with a four-digit number gives 10 + 2 + 4 + 1 + 1 + 1 = 19
    // characters, which stays below the 21 that schema() shows being refused.
    QTest::addRow("two hours, ten-digit Auto, 19 characters")
        << qint64(2147483647) << 9999 << int(CardCategory::TwoHours) << int(CardKind::Internet)
        << "2147483647AB9999D3I";
}

void TestCardTable::cardNumberFormat()
{
    QFETCH(qint64, autoValue);
    QFETCH(int, number);
    QFETCH(int, category);
    QFETCH(int, kind);
    QFETCH(QString, expected);
    const CardDraw d{QLatin1Char('A'), QLatin1Char('B'), number, QLatin1Char('D')};
    const QString num = cardNumber(autoValue, d, CardCategory(category), CardKind(kind));
    QCOMPARE(num, expected);
    QVERIFY(cardNumberPattern().match(num).hasMatch());
}

void TestCardTable::drawOrder()
{
    // First letter, second letter, the number, third letter, in that order.
    FixedRandom random({25, 0, 4711, 12});
    // Letters count from A as 0, so 25 gives Z, 0 gives A and 12 gives M. The values are chosen to
    // expose a changed order: with the third letter drawn before the number, 4711 modulo 26 is 5
    // and would give F.
    const CardDraw d = CardDraw::draw(random);
    QCOMPARE(d.first, QLatin1Char('Z'));
    QCOMPARE(d.second, QLatin1Char('A'));
    QCOMPARE(d.number, 4711);
    QCOMPARE(d.third, QLatin1Char('M'));
}

void TestCardTable::secureDrawsCoverTheirRange()
{
    // The real source stays inside the ranges and reaches both ends of the alphabet.
    SystemRandom random;
    QSet<QChar> letters;
    // 4000 draws give 12000 letters, so with an even source the chance of missing one of the 26 is
    // negligible and the final count doesn't make the test flaky.
    for (int i = 0; i < 4000; ++i) {
        const CardDraw d = CardDraw::draw(random);
        for (QChar c : {d.first, d.second, d.third}) {
            QVERIFY(c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
            letters.insert(c);
        }
        QVERIFY(d.number >= 0 && d.number <= 9999);
    }
    QCOMPARE(letters.size(), 26);
}

void TestCardTable::schema()
{
    CardTree tree;
    for (auto which : {CardDatabase::Which::Cards, CardDatabase::Which::TempCards}) {
        CardDatabase db;
        QCOMPARE(db.open(tree.drive, which, CardDatabase::Mode::ReadWrite, 0), QString());
        QSqlQuery q(db.db());
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), CardDatabase::schemaVersion);
        // SQLite keeps this setting per connection and not in the file, so it has to be asked on
        // the connection that CardDatabase opened. FULL makes a commit wait until the data is
        // synced to disk.
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
        QStringList fields;
        QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(Card)")));
        while (q.next())
            fields << q.value(1).toString();
        // Both the names and their order are pinned.
        QCOMPARE(fields, QStringList({u"Auto"_s, u"Num"_s, u"Time1"_s, u"Used"_s, u"ReminTime"_s,
                                      u"Cost"_s, u"UseFirstTime"_s, u"Kind"_s}));
        // Num is unique; widths and 16-bit ranges hold.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Card (Num) VALUES ('X')")));
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO Card (Num) VALUES ('X')")));
        // Each of these values goes just past a limit: 21 characters for Num, 32768 where a signed
        // 16-bit number ends at 32767, and 11 characters for Kind.
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO Card (Num) VALUES ('123456789012345678901')")));
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO Card (Time1) VALUES (32768)")));
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO Card (Kind) VALUES ('12345678901')")));
        // Every field but Auto may stay empty.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO Card DEFAULT VALUES")));
    }
    QVERIFY(QFile::exists(tree.drive.root() +
                          u"/Program Files/Vorlandix/QuendrixServer/Data/Card/Card.db"_s));
    QVERIFY(QFile::exists(tree.drive.root() +
                          u"/Program Files/Vorlandix/QuendrixServer/Data/TempCard/Card1.db"_s));
    // A second creation keeps what is there.
    QCOMPARE(CardDatabase::createBoth(tree.drive), QString());
    // The two rows are X and the one with empty fields: the refused inserts added nothing, and
    // creating the tables again neither emptied nor replaced them.
    QCOMPARE(readCards(tree.cardFile()).size(), 2);
}

void TestCardTable::twoHourInternetCardFields()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    // Drawn in the order shown by drawOrder(): 16 is Q, 25 is Z, then 1234, and 0 is A. With
    // category digit 3 and kind letter I, the number ends in QZ1234A3I.
    FixedRandom random({16, 25, 1234, 0});
    const CardTable::Added added =
        table.addCard({CardCategory::TwoHours, CardKind::Internet, 0.5}, random);
    QVERIFY2(added.ok(), qPrintable(added.error));
    const QList<CardRow> rows = readCards(tree.cardFile());
    QCOMPARE(rows.size(), 1);
    const CardRow& r = rows.first();
    QCOMPARE(r["Auto"].toLongLong(), added.autoValue);
    QCOMPARE(r["Num"].toString(), QString::number(added.autoValue) + u"QZ1234A3I"_s);
    QCOMPARE(added.num, r["Num"].toString());
    QCOMPARE(r["Time1"].toInt(), 120);
    QCOMPARE(r["ReminTime"].toInt(), 120);
    // The price is per minute: 120 minutes at 0.5 cost 60.
    QCOMPARE(r["Cost"].toDouble(), 60.0);
    QCOMPARE(r["Kind"].toString(), QStringLiteral("أنترنيت"));
    QCOMPARE(r["Used"].toString(), QStringLiteral("غير مستخدم"));
    QVERIFY(r["UseFirstTime"].isNull() || r["UseFirstTime"].toString().isEmpty());
    // The day it was made, kept beside it for the reports.
    const QDate before = QDate::currentDate();
    QSqlQuery q(table.connection());
    QVERIFY(q.exec(u"SELECT Auto, Day FROM CardMade"_s) && q.next());
    QCOMPARE(q.value(0).toLongLong(), added.autoValue);
    const QDate made = QDate::fromString(q.value(1).toString(), Qt::ISODate);
    // The date to compare with is read after the card was made, so a run that crosses midnight in
    // between finds the day before.
    QVERIFY2(made == before || made == before.addDays(-1), qPrintable(q.value(1).toString()));
    QVERIFY(!q.next());
}

void TestCardTable::costOfEachCategory_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("price");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<double>("cost");
    // The last two characters of the card number, its category digit and kind letter.
    QTest::addColumn<QString>("tail");
    // Cost is minutes times price: 15 at 0.5 and 30 at 0.25 both come to 7.5, and 60 at 50 comes
    // to 3000.
    QTest::addRow("quarter games at 0.5")
        << int(CardCategory::QuarterHour) << int(CardKind::Games) << 0.5 << 15 << 7.5 << "4G";
    QTest::addRow("half games at 0.25")
        << int(CardCategory::HalfHour) << int(CardKind::Games) << 0.25 << 30 << 7.5 << "2G";
    QTest::addRow("hour internet at 50")
        << int(CardCategory::Hour) << int(CardKind::Internet) << 50.0 << 60 << 3000.0 << "1I";
    QTest::addRow("hour games at 0.1") << int(CardCategory::Hour) << int(CardKind::Games) << 0.1
                                       << 60 << double(0.1L * 60) << "1G";
}

void TestCardTable::costOfEachCategory()
{
    QFETCH(int, category);
    QFETCH(int, kind);
    QFETCH(double, price);
    QFETCH(int, minutes);
    QFETCH(double, cost);
    QFETCH(QString, tail);
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    SystemRandom random;
    QVERIFY(table.addCard({CardCategory(category), CardKind(kind), price}, random).ok());
    // value(0) gives an empty row if nothing was stored, so the comparisons below fail with a
    // message where first() would abort the test program.
    const CardRow r = readCards(tree.cardFile()).value(0);
    QCOMPARE(r["Time1"].toInt(), minutes);
    QCOMPARE(r["ReminTime"].toInt(), minutes);
    // 0.1 has no exact binary form; QCOMPARE on doubles allows a tiny relative difference, so the
    // cost needn't agree to the last bit.
    QCOMPARE(r["Cost"].toDouble(), cost);
    QVERIFY(r["Num"].toString().endsWith(tail));
}

void TestCardTable::numbersOfManyCardsAreDistinct()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::TempCards), QString());
    // A source that always draws the same letters and number still gives
    // distinct card numbers: the Auto in front tells them apart.
    FixedRandom same({7});
    // The single value 7 serves for all draws, so the cards are 1HH7H4G, 2HH7H4G and so on,
    // differing in the Auto alone. An empty spec stands for a quarter hour of games.
    for (int i = 0; i < 120; ++i)
        QVERIFY(table.addCard({}, same).ok());
    const QList<CardRow> rows = readCards(tree.cardFile(CardDatabase::Which::TempCards));
    QCOMPARE(rows.size(), 120);
    QSet<QString> seen;
    qint64 previous = 0;
    for (const CardRow& r : rows) {
        const QString num = r["Num"].toString();
        const auto m = cardNumberPattern().match(num);
        QVERIFY2(m.hasMatch(), qPrintable(num));
        // The leading digits must be the row's own Auto, since this is what keeps the numbers
        // unique.
        QCOMPARE(m.captured(1).toLongLong(), r["Auto"].toLongLong());
        QVERIFY(r["Auto"].toLongLong() > previous);
        previous = r["Auto"].toLongLong();
        seen.insert(num);
    }
    QCOMPARE(seen.size(), 120);
    // Temporary cards go to a table of their own; the main one stays empty.
    QVERIFY(readCards(tree.cardFile()).isEmpty());
}

void TestCardTable::closedTableStoresNothing()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    SystemRandom random;
    // Before open(), adding returns an error text, a lookup returns -1 and the model has no rows,
    // so callers can ask without testing isOpen() first.
    QCOMPARE(table.addCard({}, random).error,
             QStringLiteral("Cannot perform this operation on a closed dataset"));
    QCOMPARE(table.rowOfNum(QStringLiteral("1AB0C4G")), -1);
    QCOMPARE(table.model()->rowCount(), 0);
    QVERIFY(readCards(tree.cardFile()).isEmpty());
}

void TestCardTable::missingOrForeignFileIsAnError()
{
    QTemporaryDir dir;
    const DrivePaths drive(dir.path());
    // The folders are there, so only the opening itself could make a file.
    for (const auto which : {CardDatabase::Which::Cards, CardDatabase::Which::TempCards})
        QVERIFY(QDir().mkpath(QFileInfo(CardDatabase::localFile(drive, which)).path()));
    CardTable table(drive, 0);
    const QString error = table.open(CardDatabase::Which::Cards);
    QCOMPARE(error, QStringLiteral("Cannot open file \"C:\\Program Files\\Vorlandix\\QuendrixServer"
                                   "\\Data\\Card\\Card.db\". The system cannot find the file "
                                   "specified"));
    QVERIFY(!table.isOpen());
    // Never a silent new empty table, for writing or for the card list.
    QVERIFY(!QFile::exists(CardDatabase::localFile(drive, CardDatabase::Which::Cards)));
    // Reading and writing are both tried, because SQLite by itself creates a missing file when it
    // opens one for writing.
    for (const auto mode : {CardDatabase::Mode::ReadWrite, CardDatabase::Mode::ReadOnly}) {
        CardDatabase db;
        QVERIFY(db.open(drive, CardDatabase::Which::TempCards, mode, 0)
                    .endsWith(u"The system cannot find the file specified"_s));
        QVERIFY(!db.isOpen());
        QVERIFY(!QFile::exists(CardDatabase::localFile(drive, CardDatabase::Which::TempCards)));
    }

    // A database of another layout is refused too.
    const QString file = CardDatabase::localFile(drive, CardDatabase::Which::Cards);
    {
        // The inner block ends the life of the connection handle before removeDatabase(), which Qt
        // requires: a connection still in use can't be removed cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), u"foreign"_s);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        // Creating a table makes SQLite write the file, so the path now holds a valid database
        // without a Card table.
        QSqlQuery(QStringLiteral("CREATE TABLE Other (x)"), db);
    }
    QSqlDatabase::removeDatabase(u"foreign"_s);
    // The same object is used again after its failed open, and it must still report the new error
    // and stay closed.
    QVERIFY(table.open(CardDatabase::Which::Cards).contains(u"not a card table"_s));
    QVERIFY(!table.isOpen());
}

void TestCardTable::lockedTableKeepsEarlierCards()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    SystemRandom random;
    for (int i = 0; i < 3; ++i)
        QVERIFY(table.addCard({}, random).ok());

    CardDatabase other;
    QCOMPARE(other.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0),
             QString());
    QSqlQuery lock(other.db());
    // EXCLUSIVE takes the lock at once and not at the first write, so the next addCard() is
    // certain to meet it.
    QVERIFY(lock.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    const CardTable::Added failed = table.addCard({}, random);
    QCOMPARE(failed.error, QStringLiteral("database is locked"));
    QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));

    // The three before are whole, and the failed card left nothing behind.
    const QList<CardRow> rows = readCards(tree.cardFile());
    QCOMPARE(rows.size(), 3);
    for (const CardRow& r : rows)
        QVERIFY(cardNumberPattern().match(r["Num"].toString()).hasMatch());
    // The failed attempt must not leave a transaction open on the table's connection, or this card
    // could not be stored and seen by another reader: 3 + 1 = 4.
    QVERIFY(table.addCard({}, random).ok());
    QCOMPARE(readCards(tree.cardFile()).size(), 4);
}

void TestCardTable::fullDiskKeepsEarlierCards()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    // The database may not grow by a single page: it behaves like a full disk.
    QSqlQuery q(table.connection());
    QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
    const int pages = q.value(0).toInt();
    // This limit belongs to the connection and isn't stored in the file, so it is set on the one
    // addCard() writes through.
    QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count=%1").arg(pages)));
    SystemRandom random;
    int made = 0;
    QString error;
    // Cards still fit into the free space of the pages already there, then one needs a new page
    // and fails. The bound of 2000 ends the loop if the limit never bites, and the error check
    // below then fails on an empty text.
    for (int i = 0; i < 2000 && error.isEmpty(); ++i) {
        const CardTable::Added a = table.addCard({}, random);
        error = a.error;
        made += a.ok() ? 1 : 0;
    }
    QCOMPARE(error, QStringLiteral("database or disk is full"));
    QVERIFY(made > 0);
    const QList<CardRow> rows = readCards(tree.cardFile());
    // Exactly the cards reported as made are stored, so the one that hit the limit was undone as a
    // whole.
    QCOMPARE(rows.size(), made);
    for (const CardRow& r : rows) {
        QVERIFY(cardNumberPattern().match(r["Num"].toString()).hasMatch());
        QCOMPARE(r["Time1"].toInt(), 15);
        QCOMPARE(r["Kind"].toString(), QStringLiteral("ألعاب"));
    }
}

void TestCardTable::rowOfNum()
{
    CardTree tree;
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    SystemRandom random;
    QStringList nums;
    for (int i = 0; i < 5; ++i)
        nums << table.addCard({}, random).num;
    // Rows count from 0 in the order the cards were made, and new cards are found without opening
    // the table again.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(table.rowOfNum(nums.at(i)), i);
    // The whole text must match.
    QCOMPARE(table.rowOfNum(nums.at(2).chopped(1)), -1);
    // Together with the shortened number above, this rules out prefix matches in both directions;
    // an empty text finds nothing either.
    QCOMPARE(table.rowOfNum(nums.at(2) + u"X"_s), -1);
    QCOMPARE(table.rowOfNum(QString()), -1);
}

QTEST_GUILESS_MAIN(TestCardTable)
#include "TestCardTable.moc"
