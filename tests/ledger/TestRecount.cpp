/*
 * Fills a fixture ledger with detail rows, disturbs its day totals through SQL run beside it,
 * calls recount() and compares the SumDays rows then found in the file with the sums expected. The
 * checks read through a second connection, so a total the ledger still holds in an open
 * transaction does not count. Expected sums, the rewriting of unchanged rows and failures part way
 * are each covered, the last by comparing the totals before and after. Day keys are text in the
 * form dd/MM/yyyy and sort as text, not as dates.
 */
#include "LedgerFixture.h"
#include "support/Must.h"

#include <QTest>

using namespace quendrix;

namespace {
using Sums = QMap<QString, QVariant>; // day key -> SumDay, null when empty

// The totals as another program reads them from the file: only what was committed.
Sums committedSums(const QString& path)
{
    Sums sums;
    // A connection of its own, apart from the ledger's. The inner block ends the lives of the
    // query and the database handle before removeDatabase(), which otherwise warns that the
    // connection is still in use. If the file cannot be opened the map comes back empty.
    const QString name = QStringLiteral("recount-reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(QStringLiteral("SELECT DateDay, SumDay FROM SumDays"), db);
            while (q.next())
                sums.insert(q.value(0).toString(), q.value(1));
        }
    }
    QSqlDatabase::removeDatabase(name);
    return sums;
}

// Exact text of a double, so the order of the additions shows.
QString exact(const QVariant& v)
{
    // 17 significant digits tell any two different doubles apart: (0.1 + 0.2) + 0.3 gives
    // 0.60000000000000009, while 0.1 + (0.2 + 0.3) gives 0.59999999999999998. An empty total gets
    // a text of its own, so it never passes for 0.
    return v.isNull() ? QStringLiteral("<empty>") : QString::number(v.toDouble(), 'g', 17);
}

// One detail row to book: the day key it belongs to and its cost, where nullopt means a row
// without a cost.
struct Booked {
    QString day;
    std::optional<double> cost;
};
} // namespace

// Lets a QList<Booked> travel through a test data column, which stores its values by metatype.
Q_DECLARE_METATYPE(QList<Booked>)

class TestRecount : public QObject {
    Q_OBJECT
private slots:
    void totalsFromTheDetailRows_data();
    void totalsFromTheDetailRows();
    void everyDayRowIsRewrittenEachTime();
    void failureLeavesEveryTotalAsBefore_data();
    void failureLeavesEveryTotalAsBefore();
};

void TestRecount::totalsFromTheDetailRows_data()
{
    QTest::addColumn<QList<Booked>>("booked");
    QTest::addColumn<Sums>("stale"); // day rows as they stand before the recount
    QTest::addColumn<Sums>("expected");

    const QString a = QStringLiteral("15/01/2026");
    const QString b = QStringLiteral("16/01/2026");
    // With no bookings and no day rows, the recount must succeed and add no day.
    QTest::newRow("empty ledger: nothing changes") << QList<Booked>{} << Sums{} << Sums{};
    QTest::newRow("day without rows gets 0, an empty total gets its sum")
        << QList<Booked>{{a, 7.5}, {a, 15.0}} << Sums{{b, QVariant()}} << Sums{{a, 22.5}, {b, 0.0}};
    // The row without a cost neither fails the recount nor empties the total: 7.5 + 0 + 2.5 = 10.
    QTest::newRow("empty cost counts as 0")
        << QList<Booked>{{a, 7.5}, {a, std::nullopt}, {a, 2.5}} << Sums{} << Sums{{a, 10.0}};
    QTest::newRow("stale totals are overwritten")
        << QList<Booked>{{a, 1.5}, {b, 4.0}} << Sums{{a, 99.0}, {b, -3.0}}
        << Sums{{a, 1.5}, {b, 4.0}};
    // Added one by one as doubles in the order stored: (0.1 + 0.2) + 0.3.
    QTest::newRow("sum in stored order")
        << QList<Booked>{{a, 0.1}, {a, 0.2}, {a, 0.3}} << Sums{} << Sums{{a, (0.1 + 0.2) + 0.3}};
    // The rows of the two days alternate, so a sum that ran on from one row to the next would
    // show: a is 1 + 4 = 5, b is 2 + 8 = 10.
    QTest::newRow("days of other days' rows are not mixed")
        << QList<Booked>{{a, 1.0}, {b, 2.0}, {a, 4.0}, {b, 8.0}} << Sums{}
        << Sums{{a, 5.0}, {b, 10.0}};
}

void TestRecount::totalsFromTheDetailRows()
{
    QFETCH(QList<Booked>, booked);
    QFETCH(Sums, stale);
    QFETCH(Sums, expected);

    test::LedgerFixture f;
    QVERIFY2(f.createError.isEmpty(), qPrintable(f.createError));
    for (const Booked& row : booked) {
        DetailRow detail;
        detail.dateDay2 = row.day;
        detail.timeOperation = 1;
        detail.cost = row.cost;
        QVERIFY(f.ledger.book(detail, {}).ok());
    }
    // Put in after the bookings, because booking makes day rows too: the replacing insert leaves
    // exactly these values for the recount to start from. A null becomes SQL NULL, and a number is
    // written with all its digits.
    for (auto it = stale.cbegin(); it != stale.cend(); ++it) {
        const QString value = it.value().isNull() ? QStringLiteral("NULL") : exact(it.value());
        QCOMPARE(f.sideSql({QStringLiteral("INSERT OR REPLACE INTO SumDays VALUES ('%1', %2)")
                                .arg(it.key(), value)}),
                 QString());
    }

    const Result<> r = f.ledger.recount();
    QVERIFY2(r.ok(), qPrintable(r.error()));

    const Sums sums = committedSums(f.path);
    // The keys are compared first: value() gives a null for a day that is missing, which would
    // look the same as an empty total.
    QCOMPARE(sums.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(exact(sums.value(it.key())), exact(it.value()));
    // The ledger's own reading agrees with the file.
    for (const DayRow& day : test::must(f.ledger.days()))
        QCOMPARE(exact(day.sumDay ? QVariant(*day.sumDay) : QVariant()),
                 exact(expected.value(day.dateDay)));
}

void TestRecount::everyDayRowIsRewrittenEachTime()
{
    test::LedgerFixture f;
    DetailRow row;
    row.dateDay2 = QStringLiteral("15/01/2026");
    row.cost = 3.0;
    QVERIFY(f.ledger.book(row, {}).ok());
    // The ledger now has three day rows: one booked, one without details that is already 0, and
    // one that is empty. The trigger logs a day at each UPDATE of its row, even when the value
    // stays the same.
    QCOMPARE(f.sideSql({QStringLiteral("INSERT INTO SumDays VALUES ('01/02/2026', 0)"),
                        QStringLiteral("INSERT INTO SumDays VALUES ('16/01/2026', NULL)"),
                        QStringLiteral("CREATE TABLE Rewritten (DateDay TEXT)"),
                        QStringLiteral("CREATE TRIGGER Count AFTER UPDATE ON SumDays BEGIN "
                                       "INSERT INTO Rewritten VALUES (NEW.DateDay); END")}),
             QString());

    QVERIFY(f.ledger.recount().ok());
    QVERIFY(f.ledger.recount().ok()); // nothing changed in between: still every row

    // Read over a fresh connection, closed before its name is removed.
    const QString name = QStringLiteral("rewritten-reader");
    QStringList rewritten;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(f.path);
        QVERIFY(db.open());
        QSqlQuery q(QStringLiteral("SELECT DateDay FROM Rewritten ORDER BY DateDay"), db);
        while (q.next())
            rewritten << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(name);
    // Three days times two recounts make six entries. 01/02/2026 comes first because the keys are
    // ordered as text, although it is the latest date.
    QCOMPARE(rewritten, QStringList({QStringLiteral("01/02/2026"), QStringLiteral("01/02/2026"),
                                     QStringLiteral("15/01/2026"), QStringLiteral("15/01/2026"),
                                     QStringLiteral("16/01/2026"), QStringLiteral("16/01/2026")}));
}

void TestRecount::failureLeavesEveryTotalAsBefore_data()
{
    // Chooses the cause of the failure: true for a lock held on the whole file, false for a
    // trigger that refuses one row.
    QTest::addColumn<bool>("locked");
    // The last day row in key order refuses its new total, after the others got theirs.
    QTest::newRow("a day row that cannot be written") << false;
    QTest::newRow("the file held by another program") << true;
}

void TestRecount::failureLeavesEveryTotalAsBefore()
{
    QFETCH(bool, locked);

    test::LedgerFixture f;
    for (const QString& day : {QStringLiteral("15/01/2026"), QStringLiteral("16/01/2026"),
                               QStringLiteral("17/01/2026")}) {
        DetailRow row;
        row.dateDay2 = day;
        row.cost = 5.0;
        QVERIFY(f.ledger.book(row, {}).ok());
    }
    // The total of 15/01 is set to 1 while its detail row says 5, so a recount that kept part of
    // its work would show as 5. The trigger is made in both cases, so that it can be dropped at
    // the end in both. When the lock is the cause its condition ends in AND 0 and it never fires,
    // which leaves the lock as the sole reason to fail.
    QCOMPARE(f.sideSql({QStringLiteral("UPDATE SumDays SET SumDay = 1 WHERE DateDay = "
                                       "'15/01/2026'"),
                        QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON SumDays WHEN "
                                       "NEW.DateDay = '17/01/2026' AND %1 BEGIN "
                                       "SELECT RAISE(ABORT, 'disk refused the row'); END")
                            .arg(locked ? QStringLiteral("0") : QStringLiteral("1"))}),
             QString());
    // Taken after the total was altered and before the lock, so this is the state that the failed
    // recount must leave behind.
    const Sums before = committedSums(f.path);

    const QString holder = QStringLiteral("lock-holder");
    {
        // BEGIN IMMEDIATE on this second connection takes SQLite's write lock at once, without
        // writing anything. The ledger's recount then cannot write until the ROLLBACK below.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), holder);
        other.setDatabaseName(f.path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        if (locked)
            QVERIFY(hold.exec(QStringLiteral("BEGIN IMMEDIATE")));

        const Result<> r = f.ledger.recount();
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(locked ? QStringLiteral("locked")
                                           : QStringLiteral("disk refused the row")),
                 qPrintable(r.error()));
        // The lock has to go before the trigger can be dropped and the recount tried again, since
        // both write to the file.
        if (locked)
            QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(holder);

    const Sums after = committedSums(f.path);
    // Same days, same totals to the last digit: 15/01 must still be 1.
    QCOMPARE(after.keys(), before.keys());
    for (const QString& day : before.keys())
        QCOMPARE(exact(after.value(day)), exact(before.value(day)));

    // Nothing is left pending: once the cause is gone the recount goes through.
    QCOMPARE(f.sideSql({QStringLiteral("DROP TRIGGER Refuse")}), QString());
    QVERIFY(f.ledger.recount().ok());
    // Read from the file again, which shows that the second recount was committed.
    QCOMPARE(exact(committedSums(f.path).value(QStringLiteral("17/01/2026"))), exact(5.0));
}

QTEST_GUILESS_MAIN(TestRecount)
#include "TestRecount.moc"
