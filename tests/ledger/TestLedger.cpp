/*
 * Follows a ledger file from its creation by set-up through bookings, refused files, failed reads,
 * a lock held elsewhere, a killed process and a clean close. Most tests book through the fixture's
 * ChargeBooking and read back with days() and details(), which open the ledger themselves when it
 * is closed. Faults are staged beside the ledger, on the file itself or through a second SQLite
 * connection. Two promises run through the tests: a failure is reported with its reason, and a
 * booking is stored whole or not at all.
 */
#include "CafeIdentity.h"
#include "LedgerFixture.h"
#include "SetupTree.h"
#include "support/Must.h"

#include <QFile>
#include <QProcess>
#include <QTest>

using namespace quendrix;
using test::LedgerFixture;
using test::ManualClock;

namespace {
// An absent file gives a marker instead of an empty array, so a file that was missing and one that
// was created empty compare as different.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Tariff and minutes are fixed, so a booking costs 15 x 0.5 = 7.5; tests vary the station to tell
// the rows apart.
Result<qint64> bookOne(LedgerFixture& f, const QString& station = QStringLiteral("PC1"))
{
    return f.booking.book(station, QStringLiteral("15"), UsageKind::Games, QStringLiteral("0.5"),
                          f.clock.now());
}

// Walks the day rows and adds up their details, so a detail row counts only if its day is listed
// too.
int detailCount(LedgerFixture& f)
{
    int n = 0;
    for (const DayRow& day : test::must(f.ledger.days()))
        n += int(test::must(f.ledger.details(day.dateDay)).size());
    return n;
}
} // namespace

// Each test builds its own fixture or temporary drive and leaves nothing for the next one to rely
// on.
class TestLedger : public QObject {
    Q_OBJECT
private slots:
    void setupCreatesAnEmptyLedgerOnce();
    void fileThatIsNoLedgerIsRefused_data();
    void fileThatIsNoLedgerIsRefused();
    void failedBookingLeavesNothingPending();
    void failedReadsGiveTheirReason_data();
    void failedReadsGiveTheirReason();
    void lockedLedgerFailsAndRecovers();
    void bookingIsOnDiskWhenItReturns();
    void writesAheadWithFullSyncAndCloseLeavesTheFileWhole();
};

// Runs set-up several times on one drive: the first run creates the ledger and the café's
// identity, and the later ones must leave takings and id alone.
void TestLedger::setupCreatesAnEmptyLedgerOnce()
{
    QTemporaryDir drive;
    QVERIFY(setup::createServerTree(drive.path()).ok());
    const DrivePaths paths(drive.path());
    const QString file = Ledger::localPath(paths);
    QCOMPARE(file,
             drive.path() +
                 QStringLiteral("/Program Files/Vorlandix/QuendrixServer/Data/Control/Ledger.db"));
    Ledger ledger(file, Ledger::windowsPath());
    QVERIFY2(ledger.open().ok(), qPrintable(ledger.open().error()));
    QCOMPARE(test::must(ledger.days()).size(), 0);

    // Tables, index and version as a later release expects them.
    {
        // The enclosing block destroys the query before ledger.close(), because a live QSqlQuery
        // still uses the connection.
        QSqlQuery q(QSqlDatabase::database(ledger.connectionName()));
        // The filter drops the objects SQLite makes for itself. Sorting by name, not by type, is
        // why indexes stand among the tables in the expected list, which must be kept in that
        // order when the schema grows.
        QVERIFY(q.exec(QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master "
                                      "WHERE name NOT LIKE 'sqlite_%' ORDER BY name")));
        QStringList objects;
        while (q.next())
            objects << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() +
                           QLatin1Char(' ') + q.value(2).toString();
        QCOMPARE(objects, (QStringList{QStringLiteral("index DateDayIndex DetailDays"),
                                       QStringLiteral("table DayDates DayDates"),
                                       QStringLiteral("table DetailDays DetailDays"),
                                       QStringLiteral("index DetailTotals DetailDays"),
                                       QStringLiteral("table Events Events"),
                                       QStringLiteral("index EventsByTime Events"),
                                       QStringLiteral("table Outbox Outbox"),
                                       QStringLiteral("index OutboxWaiting Outbox"),
                                       QStringLiteral("table SumDays SumDays")}));
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        QCOMPARE(q.value(0).toInt(), Ledger::schemaVersion);
        // Read back on the connection that books: a commit is on the disk,
        // not only in the system's cache, when it returns.
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
    }

    ManualClock clock;
    RegionalSettings regional{QLocale::c()};
    ChargeBooking booking(ledger, regional);
    // One booking gives the second set-up run something to lose: a ledger created afresh would
    // show no day row below.
    QVERIFY(booking
                .book(QStringLiteral("PC1"), QStringLiteral("5"), UsageKind::Games,
                      QStringLiteral("1"), clock.now())
                .ok());
    ledger.close();
    const QString cafeFile = CafeIdentity::pathBeside(file);
    const Result<CafeIdentity> made = CafeIdentity::load(cafeFile);
    QVERIFY2(made, qPrintable(made.error()));
    QVERIFY(!made->id.isNull());
    // A second set-up run keeps the takings and the café's id; a name given
    // then is the café's new name.
    QVERIFY(setup::createServerTree(drive.path(), {}, QStringLiteral("Café Nord")).ok());
    // The ledger was closed above, so this read opens the file again and sees what the second
    // set-up run left there.
    QCOMPARE(test::must(ledger.days()).size(), 1);
    // No ".new" file may stay beside the ledger once set-up has finished.
    QVERIFY(!QFileInfo::exists(file + QStringLiteral(".new")));
    const Result<CafeIdentity> named = CafeIdentity::load(cafeFile);
    QVERIFY2(named, qPrintable(named.error()));
    QCOMPARE(named->id, made->id);
    QCOMPARE(named->name, QStringLiteral("Café Nord"));
    // A run without a name must keep the stored one rather than blank it.
    QVERIFY(setup::createServerTree(drive.path()).ok());
    QCOMPARE(CafeIdentity::load(cafeFile)->name, QStringLiteral("Café Nord"));
    // A name with a line break is refused.
    QVERIFY(!setup::createServerTree(drive.path(), {}, QStringLiteral("two\nlines")).ok());
}

// A row describes the file put in the ledger's place: raw bytes, or SQL that makes a SQLite file.
// With both empty there is no file at all.
void TestLedger::fileThatIsNoLedgerIsRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("sideSql");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray() << QStringList()
                             << QStringLiteral("The system cannot find the file specified");
    QTest::newRow("a text file") << QByteArray("0.5\r\n0.5\r\n") << QStringList()
                                 << QStringLiteral("file is not a database");
    QTest::newRow("another database")
        << QByteArray() << QStringList{QStringLiteral("CREATE TABLE Other (x)")}
        << QStringLiteral("The file is not a takings ledger");
    // This file holds a version number and no tables, and the message must still name the version.
    // The 7 has to stay above Ledger::schemaVersion for the row to mean a newer ledger.
    QTest::newRow("a newer ledger")
        << QByteArray() << QStringList{QStringLiteral("PRAGMA user_version = 7")}
        << QStringLiteral("has version 7");
}

void TestLedger::fileThatIsNoLedgerIsRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, sideSql);
    QFETCH(QString, reason);

    LedgerFixture f;
    // The fixture's own ledger goes first, so that the side SQL starts from a new file and not
    // from a valid ledger.
    QVERIFY(QFile::remove(f.path));
    if (!content.isEmpty()) {
        QFile file(f.path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (!sideSql.isEmpty())
        QCOMPARE(f.sideSql(sideSql), QString());
    // Taken after the file is prepared and before the ledger touches it. In the "missing" row it
    // is the marker, so the comparison at the end also shows that no file was created.
    const QByteArray before = readFile(f.path);

    // Booking is what opens the ledger here, so the refusal must reach the caller as the booking's
    // error.
    const Result<qint64> r = bookOne(f);
    QVERIFY(!r.ok());
    QVERIFY2(r.error().startsWith(QStringLiteral("Cannot open file \"C:\\Data\\Ledger.db\". ")),
             qPrintable(r.error()));
    QVERIFY2(r.error().contains(reason), qPrintable(r.error()));
    QVERIFY(!f.ledger.isOpen());
    // Never a new empty ledger in its place, and nothing written into it.
    QCOMPARE(readFile(f.path), before);
}

void TestLedger::failedBookingLeavesNothingPending()
{
    LedgerFixture f;
    // The disk gives out when the day row is stored, after the detail row.
    QCOMPARE(f.sideSql({QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON SumDays "
                                       "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END")}),
             QString());
    // The station name marks this booking, so its detail row would be recognised if it turned up
    // later.
    const Result<qint64> failed = bookOne(f, QStringLiteral("PC-LOST"));
    QVERIFY(!failed.ok());
    QVERIFY2(failed.error().contains(QStringLiteral("disk I/O error")), qPrintable(failed.error()));
    QCOMPARE(f.sideSql({QStringLiteral("DROP TRIGGER fail")}), QString());

    // The lost booking's detail row is neither stored nor carried into the next.
    const Result<qint64> next = bookOne(f, QStringLiteral("PC2"));
    QVERIFY2(next.ok(), qPrintable(next.error()));
    const QList<DetailRow> rows = test::must(f.ledger.details(QStringLiteral("15/01/2026")));
    // Had the failed transaction been left open, the commit for PC2 would have stored PC-LOST as
    // well and two rows would come back.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].computer, QStringLiteral("PC2"));
    QCOMPARE(test::must(f.ledger.days()).size(), 1);
}

// Each read is tried twice: with the file gone, and with the table it needs renamed. breakWith
// holds either the word "gone" or that table's name.
void TestLedger::failedReadsGiveTheirReason_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("breakWith");
    QTest::addColumn<QString>("reason");
    const QString gone = QStringLiteral("gone");
    const QString cannotOpen = QStringLiteral("Cannot open file \"C:\\Data\\Ledger.db\". ");
    const QString noTable = QStringLiteral("no such table");
    for (const char* read : {"days", "details", "events"})
        QTest::addRow("%s, ledger file gone", read) << read << gone << cannotOpen;
    QTest::addRow("days, day totals gone") << "days"
                                           << "SumDays" << noTable;
    QTest::addRow("details, bookings gone") << "details"
                                            << "DetailDays" << noTable;
    QTest::addRow("events, events log gone") << "events"
                                             << "Events" << noTable;
}

void TestLedger::failedReadsGiveTheirReason()
{
    QFETCH(QString, read);
    QFETCH(QString, breakWith);
    QFETCH(QString, reason);

    // A takings grid that came back empty would read as "nothing taken": a
    // read that fails says so, with the database's reason.
    LedgerFixture f;
    if (breakWith == QStringLiteral("gone")) {
        QVERIFY(QFile::remove(f.path));
    } else {
        // Booking first means there is something to read, so an empty answer would be plainly
        // wrong.
        QVERIFY(bookOne(f).ok());
        // Renaming keeps the rows but hides them from the ledger's queries, which makes SQLite
        // answer "no such table".
        QCOMPARE(f.sideSql({QStringLiteral("ALTER TABLE %1 RENAME TO Old").arg(breakWith)}),
                 QString());
    }
    QString error;
    if (read == QStringLiteral("days")) {
        const Result<QList<DayRow>> r = f.ledger.days();
        QVERIFY(!r);
        error = r.error();
    } else if (read == QStringLiteral("details")) {
        const Result<QList<DetailRow>> r = f.ledger.details(QStringLiteral("15/01/2026"));
        QVERIFY(!r);
        error = r.error();
    } else {
        // Starts as true so that the check below proves the failed read sets it to false; a caller
        // must not be told that more events follow.
        bool more = true;
        const Result<QList<LedgerEvent>> r =
            f.ledger.events(QDateTime(QDate(2026, 1, 1), QTime(0, 0)),
                            QDateTime(QDate(2027, 1, 1), QTime(0, 0)), 10, &more);
        QVERIFY(!r);
        QVERIFY(!more);
        error = r.error();
    }
    QVERIFY2(error.contains(reason), qPrintable(error));
}

// A booking that meets a lock must fail with the reason, and the ledger must work again once the
// lock is gone, without being reopened by the test.
void TestLedger::lockedLedgerFailsAndRecovers()
{
    LedgerFixture f;
    QVERIFY(bookOne(f).ok());
    const QString name = QStringLiteral("holder");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        other.setDatabaseName(f.path);
        QVERIFY(other.open());
        QSqlQuery hold(other);
        // The ledger is in WAL mode, where this transaction keeps other writers out but not
        // readers.
        QVERIFY(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));

        const Result<qint64> r = bookOne(f, QStringLiteral("PC2"));
        QVERIFY(!r.ok());
        QVERIFY2(r.error().contains(QStringLiteral("locked")), qPrintable(r.error()));
        QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    }
    // Has to come after the block, when the connection object and its query are destroyed;
    // otherwise Qt warns that the connection is still in use.
    QSqlDatabase::removeDatabase(name);

    QVERIFY(bookOne(f, QStringLiteral("PC3")).ok());
    // PC1 and PC3 make two. The refused PC2 booking is not kept back and stored later.
    QCOMPARE(detailCount(f), 2);
}

void TestLedger::bookingIsOnDiskWhenItReturns()
{
    LedgerFixture f;
    QVERIFY(f.createError.isEmpty());
    // Closed so that this process does not hold the file while the child books into it.
    f.ledger.close();

    // The child books again and again and reports each booking once it has
    // returned; it is killed on the third report, most likely in the middle
    // of a later booking.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // LEDGER_BOOK_CHILD is a string macro defined outside this source, holding the program to
    // start; the ledger's path is its only argument.
    child.start(QStringLiteral(LEDGER_BOOK_CHILD), {f.path});
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    QByteArray output;
    QStringList reported;
    // The comma expression runs again at each poll: it first appends the new output, then counts
    // the reports in all of it. A report that arrives in pieces is therefore still found.
    QTRY_VERIFY_WITH_TIMEOUT(
        (output += child.readAllStandardOutput(), output.count("booked ") >= 3), 60000);
    child.kill();
    QVERIFY(child.waitForFinished(30000));
    // Shows that the child was ended by the kill and did not finish by itself, which would prove
    // nothing about an abrupt end.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Reports sent between the third one and the kill are still in the pipe, and they count as
    // promises too.
    output += child.readAllStandardOutput();
    // Skipping the 7 characters of "booked " leaves the row id: "booked 12" gives "12".
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith("booked "))
            reported << QString::fromLatin1(line.mid(7));
    QVERIFY(reported.size() >= 3);

    // A new Ledger on the same file has to recover whatever the killed process left in the
    // write-ahead log.
    Ledger reopened(f.path);
    const QList<DayRow> days = test::must(reopened.days());
    QCOMPARE(days.size(), 1);
    QStringList stored;
    for (const DetailRow& row : test::must(reopened.details(days[0].dateDay))) {
        stored << QString::number(row.autoId);
        // A row is whole or absent.
        QCOMPARE(row.cost, std::optional<double>(7.5));
        QCOMPARE(row.computer, QStringLiteral("PC7"));
    }
    // Every booking that returned is there; at most the one cut short is not.
    QCOMPARE(stored.mid(0, reported.size()), reported);
    // A booking can be committed just before the kill and not yet reported. With 3 reports there
    // may be 3 or 4 stored rows, but not 5.
    QVERIFY(stored.size() <= reported.size() + 1);
}

void TestLedger::writesAheadWithFullSyncAndCloseLeavesTheFileWhole()
{
    LedgerFixture f;
    QVERIFY(bookOne(f).ok());
    {
        // As the open connection has them, not as a new one would.
        QSqlQuery q(QSqlDatabase::database(f.ledger.connectionName()));
        QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("wal"));
        // SQLite records WAL mode in the file, but the synchronous level belongs to each
        // connection, so only the ledger's own connection can show it.
        QVERIFY(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        QCOMPARE(q.value(0).toInt(), 2); // FULL
    }
    // The log sits beside the ledger and holds the booking until a checkpoint.
    QVERIFY(QFileInfo::exists(f.path + QStringLiteral("-wal")));
    QVERIFY(QFileInfo::exists(f.path + QStringLiteral("-shm")));
    // Booked while the ledger is still open, so close() has recent work to move from the log into
    // the main file.
    QVERIFY(bookOne(f, QStringLiteral("PC2")).ok());

    f.ledger.close();
    // SQLite normally deletes the log when the last connection closes. A log that remains but is
    // empty is accepted too, since it holds nothing the main file lacks.
    QVERIFY(!QFileInfo::exists(f.path + QStringLiteral("-wal")) ||
            QFileInfo(f.path + QStringLiteral("-wal")).size() == 0);
    // The file alone, copied without its log, holds both bookings.
    QTemporaryDir elsewhere;
    const QString copy = elsewhere.filePath(QStringLiteral("Ledger.db"));
    // Only the main file is copied, so a booking still held in the log would be absent from the
    // copy.
    QVERIFY(QFile::copy(f.path, copy));
    Ledger alone(copy);
    QStringList stations;
    for (const DetailRow& row : test::must(alone.details(QStringLiteral("15/01/2026"))))
        stations << row.computer;
    QCOMPARE(stations, (QStringList{QStringLiteral("PC1"), QStringLiteral("PC2")}));
}

// Supplies main() and runs the private slots as tests; the moc include below is needed because the
// Q_OBJECT class is declared in this source.
QTEST_MAIN(TestLedger)
#include "TestLedger.moc"
