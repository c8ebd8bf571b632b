#include "LedgerEvent.h"
#include "LedgerFixture.h"
#include "TakingsReport.h"
#include "support/Must.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTest>

using namespace quendrix;

namespace {
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every row of both tables and every object, as another program reads them.
QStringList contents(const QString& path)
{
    QStringList out;
    const QString name = QStringLiteral("upgrade-reader");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return {db.lastError().text()};
        QSqlQuery q(db);
        for (const char* sql :
             {"SELECT DateDay, SumDay FROM SumDays ORDER BY DateDay",
              "SELECT Auto, DateDay2, StartOperation, TimeOperation, KandOperation, Cost, Computer "
              "FROM DetailDays ORDER BY Auto",
              "SELECT 'version ' || user_version FROM pragma_user_version"}) {
            q.exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList cells;
                for (int i = 0; i < q.record().count(); ++i)
                    cells << q.value(i).toString();
                out << cells.join(QLatin1Char('|'));
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

QString fixtureCopy(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("Ledger.db"));
    QFile::copy(QStringLiteral(LEDGER_V1_FIXTURE), path);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}
} // namespace

// A ledger made by the version before the events log is brought up to date
// the first time it is opened.
class TestLedgerUpgrade : public QObject {
    Q_OBJECT
private slots:
    void version1IsUpgradedKeepingEveryRow();
    void version2GetsItsOutboxKeepingEveryRow();
    void failedUpgradeLeavesTheFileAsItWas_data();
    void failedUpgradeLeavesTheFileAsItWas();
};

void TestLedgerUpgrade::version1IsUpgradedKeepingEveryRow()
{
    QTemporaryDir dir;
    const QString path = fixtureCopy(dir);
    const QByteArray original = bytesOf(path);
    QStringList before = contents(path);
    QCOMPARE(before.size(), 3 + 6 + 1);
    QCOMPARE(before.last(), QStringLiteral("version 1"));

    Ledger ledger(path, QStringLiteral("C:\\Data\\Ledger.db"));
    const Result<> opened = ledger.open();
    QVERIFY2(opened.ok(), qPrintable(opened.error()));
    // The old file is kept aside, byte for byte.
    QCOMPARE(bytesOf(path + QStringLiteral(".v1-backup")), original);

    // It books as a new ledger does, the events log included.
    const QDateTime at(QDate(2026, 2, 3), QTime(19, 0));
    RegionalSettings regional{QLocale::c()};
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    ChargeBooking booking(ledger, regional);
    const Result<qint64> booked = booking.book(QStringLiteral("PC5"), QStringLiteral("20"),
                                               UsageKind::Games, QStringLiteral("0.5"), at, 4);
    QVERIFY2(booked.ok(), qPrintable(booked.error()));
    const QList<LedgerEvent> events = test::must(ledger.events(
        QDateTime(QDate(2026, 1, 1), QTime(0, 0)), QDateTime(QDate(2027, 1, 1), {}), 10));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, EventKind::Booked);
    ledger.close();

    // Every row kept as it was; the new booking after them; the current version.
    QStringList after = contents(path);
    QCOMPARE(after.last(), QStringLiteral("version %1").arg(Ledger::schemaVersion));
    before.removeLast();
    after.removeLast();
    const QString newRow = after.takeAt(after.size() - 1);
    QVERIFY2(newRow.startsWith(QStringLiteral("7|03/02/2026|19:00:00|20|")), qPrintable(newRow));
    QCOMPARE(after, before);

    // The days of the old rows are read from their keys, the first in its
    // older format: each counts in its own day.
    const auto report = takingsOf(ledger, QDate(2026, 1, 14), QDate(2026, 1, 14), regional);
    QVERIFY(std::holds_alternative<TakingsReport>(report));
    const TakingsReport& r = std::get<TakingsReport>(report);
    QCOMPARE(r.byDay.keys(), QList<QDate>{QDate(2026, 1, 14)});
    QCOMPARE(r.total.amount, 7.5 + 15.0);
    QCOMPARE(r.total.blocks, 2);
}

// A ledger of the version before the outbox: every booking and event it
// holds goes into the outbox once, in the order stored, waiting to be sent,
// and the old file is kept aside whole.
void TestLedgerUpgrade::version2GetsItsOutboxKeepingEveryRow()
{
    test::LedgerFixture f;
    QCOMPARE(f.createError, QString());
    const QDateTime at(QDate(2026, 2, 3), QTime(19, 0));
    for (int i = 0; i < 3; ++i) {
        const Result<qint64> r = f.booking.book(QStringLiteral("PC%1").arg(i), QStringLiteral("20"),
                                                UsageKind::Games, QStringLiteral("0.5"), at, i);
        QVERIFY2(r.ok(), qPrintable(r.error()));
    }
    LedgerEvent opened;
    opened.time = at.toUTC();
    opened.kind = EventKind::Opened;
    QVERIFY(f.ledger.appendEvents({opened, opened}).ok());
    f.ledger.close();
    // What a version 2 ledger was: the same tables without the outbox.
    QCOMPARE(f.sideSql({QStringLiteral("DROP TABLE Outbox"),
                        QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Outbox'"),
                        QStringLiteral("PRAGMA user_version = 2")}),
             QString());
    const QStringList before = contents(f.path);
    QCOMPARE(before.last(), QStringLiteral("version 2"));

    QVERIFY2(f.ledger.open().ok(), qPrintable(f.ledger.open().error()));
    f.ledger.close();
    QStringList after = contents(f.path);
    QCOMPARE(after.takeLast(), QStringLiteral("version %1").arg(Ledger::schemaVersion));
    QCOMPARE(after, before.mid(0, before.size() - 1));
    // The backup is the version 2 ledger, every row in it.
    QCOMPARE(contents(f.path + QStringLiteral(".v2-backup")), before);

    // Bookings 1..3, then the three booked events and the two opened ones.
    QStringList outbox;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ob"));
    {
        db.setDatabaseName(f.path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT Seq, coalesce('d' || Auto, 'e' || EventId), "
                                      "SentUtc IS NULL FROM Outbox ORDER BY Seq")));
        while (q.next())
            outbox << QStringLiteral("%1:%2:%3")
                          .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("ob"));
    QCOMPARE(outbox.join(u' '), QStringLiteral("1:d1:1 2:d2:1 3:d3:1 4:e1:1 5:e2:1 6:e3:1 "
                                               "7:e4:1 8:e5:1"));
}

void TestLedgerUpgrade::failedUpgradeLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QStringList>("sideSql");
    QTest::addColumn<bool>("backupWritable");
    QTest::addColumn<QString>("reason");

    QTest::newRow("newer than this program")
        << QStringList{QStringLiteral("PRAGMA user_version = %1").arg(Ledger::schemaVersion + 1)}
        << true
        << QStringLiteral("has version %1, made by a newer program").arg(Ledger::schemaVersion + 1);
    // Its tables are made half way through: none of them stays.
    QTest::newRow("a table of the new version is there already")
        << QStringList{QStringLiteral("CREATE TABLE DayDates (x)")} << true
        << QStringLiteral("could not be brought to version %1").arg(Ledger::schemaVersion);
    QTest::newRow("the outbox is there already")
        << QStringList{QStringLiteral("CREATE TABLE Outbox (x)")} << true
        << QStringLiteral("could not be brought to version %1").arg(Ledger::schemaVersion);
    QTest::newRow("no room for the copy aside")
        << QStringList{} << false << QStringLiteral("Ledger.db.v1-backup");
}

void TestLedgerUpgrade::failedUpgradeLeavesTheFileAsItWas()
{
    QFETCH(QStringList, sideSql);
    QFETCH(bool, backupWritable);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = fixtureCopy(dir);
    if (!sideSql.isEmpty())
        QCOMPARE(test::runSideSql(path, sideSql), QString());
    const QByteArray before = bytesOf(path);
    const QString backup = path + QStringLiteral(".v1-backup");
    if (!backupWritable) {
        // A folder where the backup's name is taken by a folder: it cannot be written.
        QVERIFY(QDir().mkpath(backup));
    }

    Ledger ledger(path, QStringLiteral("C:\\Data\\Ledger.db"));
    const Result<> r = ledger.open();
    QVERIFY(!r.ok());
    QVERIFY2(r.error().startsWith(QStringLiteral("Cannot open file \"C:\\Data\\Ledger.db\". ")),
             qPrintable(r.error()));
    QVERIFY2(r.error().contains(reason), qPrintable(r.error()));
    QVERIFY(!ledger.isOpen());
    ledger.close();
    QCOMPARE(bytesOf(path), before);
    if (backupWritable && reason.contains(QLatin1String("newer")))
        QVERIFY(!QFileInfo::exists(backup));
}

QTEST_MAIN(TestLedgerUpgrade)
#include "TestLedgerUpgrade.moc"
