#include "LedgerFixture.h"
#include "TakingsReport.h"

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
    const LedgerResult opened = ledger.open();
    QVERIFY2(opened.ok(), qPrintable(opened.error));
    // The old file is kept aside, byte for byte.
    QCOMPARE(bytesOf(path + QStringLiteral(".v1-backup")), original);

    // It books as a new ledger does, the events log included.
    const QDateTime at(QDate(2026, 2, 3), QTime(19, 0));
    RegionalSettings regional{QLocale::c()};
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    ChargeBooking booking(ledger, regional);
    const LedgerResult booked = booking.book(QStringLiteral("PC5"), QStringLiteral("20"),
                                             UsageKind::Games, QStringLiteral("0.5"), at, 4);
    QVERIFY2(booked.ok(), qPrintable(booked.error));
    const QList<LedgerEvent> events = ledger.events(QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                                                    QDateTime(QDate(2027, 1, 1), {}), 10);
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].kind, EventKind::Booked);
    ledger.close();

    // Every row kept as it was; the new booking after them; version 2.
    QStringList after = contents(path);
    QCOMPARE(after.last(), QStringLiteral("version 2"));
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

void TestLedgerUpgrade::failedUpgradeLeavesTheFileAsItWas_data()
{
    QTest::addColumn<QStringList>("sideSql");
    QTest::addColumn<bool>("backupWritable");
    QTest::addColumn<QString>("reason");

    QTest::newRow("newer than this program")
        << QStringList{QStringLiteral("PRAGMA user_version = 3")} << true
        << QStringLiteral("has version 3, made by a newer program");
    // Its tables are made half way through: none of them stays.
    QTest::newRow("a table of the new version is there already")
        << QStringList{QStringLiteral("CREATE TABLE DayDates (x)")} << true
        << QStringLiteral("could not be brought to version 2");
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
    const LedgerResult r = ledger.open();
    QVERIFY(!r.ok());
    QVERIFY2(r.error.startsWith(QStringLiteral("Cannot open file \"C:\\Data\\Ledger.db\". ")),
             qPrintable(r.error));
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    QVERIFY(!ledger.isOpen());
    ledger.close();
    QCOMPARE(bytesOf(path), before);
    if (backupWritable && reason.contains(QLatin1String("newer")))
        QVERIFY(!QFileInfo::exists(backup));
}

QTEST_MAIN(TestLedgerUpgrade)
#include "TestLedgerUpgrade.moc"
