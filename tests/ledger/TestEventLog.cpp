/*
 * Checks how events queued in an EventLog reach the ledger's Events and Outbox tables: by the
 * log's own delayed write, by an explicit flush(), or inside the transaction of a booking. The
 * tests stamp events from the fixture's manual clock, record them, then compare the queue length
 * with what the tables hold. Failures are staged from outside, by a trigger that aborts an insert
 * or by moving the ledger file away. In each failure the waiting events must survive in order, up
 * to the queue's cap. The last test covers boards of other sizes and writes to the ledger
 * directly, without a log.
 */
#include "EventLog.h"
#include "LedgerFixture.h"
#include "support/Must.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace quendrix;
using test::LedgerFixture;

namespace {
// The range spans a century so that the fixed 2026 clock falls well inside it. The read stops at
// 1000 events, so the size of a full queue is checked with countRows() instead.
QList<LedgerEvent> allEvents(Ledger& ledger)
{
    return test::must(ledger.events(QDateTime(QDate(2000, 1, 1), {}, Qt::UTC),
                                    QDateTime(QDate(2100, 1, 1), {}, Qt::UTC), 1000));
}

QStringList kindsOf(const QList<LedgerEvent>& events)
{
    QStringList kinds;
    for (const LedgerEvent& e : events)
        kinds << eventKindCode(e.kind);
    return kinds;
}

// Returns -1 when the query fails, so that a missing table cannot pass for an empty one. The table
// name is pasted into the SQL because SQLite cannot bind an identifier; callers pass literals.
int countRows(LedgerFixture& f, const char* table)
{
    QSqlQuery q(QSqlDatabase::database(f.ledger.connectionName()));
    q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    return q.next() ? q.value(0).toInt() : -1;
}

// The outbox in order: "d" and the detail row, or "e" and the event id.
QString outboxOf(LedgerFixture& f)
{
    QSqlQuery q(QSqlDatabase::database(f.ledger.connectionName()));
    // In SQL 'd' || NULL is NULL, so a row without Auto falls through to its event id: Auto 1
    // gives "d1", no Auto with EventId 2 gives "e2".
    q.exec(QStringLiteral("SELECT coalesce('d' || Auto, 'e' || EventId) FROM Outbox WHERE "
                          "SentUtc IS NULL ORDER BY Seq"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString();
    return rows.join(u' ');
}
} // namespace

class TestEventLog : public QObject {
    Q_OBJECT
private slots:
    void queuedEventsAreWrittenTogetherInOrder();
    // Qt Test calls the _data slot first and then runs the slot of the same name once for each
    // row.
    void bookingAndItsEventsAreOneTransaction_data();
    void bookingAndItsEventsAreOneTransaction();
    void eventsWaitThroughAFailedWrite();
    void eventsDroppedAtTheCapAreTold();
    void everySlotOfTheBoardIsLogged_data();
    void everySlotOfTheBoardIsLogged();
};

void TestEventLog::queuedEventsAreWrittenTogetherInOrder()
{
    LedgerFixture f;
    // A local time just before midnight tells the local day from the UTC day. At UTC-5 the stored
    // time is 04:59:58.123 on 16 January, yet the day key must stay 15/01/2026.
    f.clock.set(QDateTime(QDate(2026, 1, 15), QTime(23, 59, 58, 123)));
    EventLog log(f.ledger, f.clock, f.regional, 20);
    QSignalSpy written(&log, &EventLog::written);
    // Twelve slots end in the same second.
    for (int slot = 0; slot < 12; ++slot) {
        // stamped() supplies the time from the log's clock; slot, minutes and cost stay unset
        // until the caller assigns them.
        LedgerEvent e = log.stamped(EventKind::Ended);
        e.slot = slot;
        e.station = QStringLiteral("PC%1").arg(slot + 1);
        log.record(e);
    }
    LedgerEvent note = log.stamped(EventKind::TariffChanged);
    // Right-to-left letters, a comma of another script, quotes and a trailing line end must all
    // come back unchanged.
    note.text = QStringLiteral("ألعاب من 0.5 إلى 0.75، \"PC1\", =1+1\r\n");
    note.minutes = 15;
    note.cost = 7.25;
    log.record(note);
    // No event loop has run yet, so the delayed write had no chance to start: 12 + 1 events wait
    // and the ledger is empty.
    QCOMPARE(log.pending(), 13);
    QCOMPARE(allEvents(f.ledger).size(), 0);

    // wait() runs the event loop, which lets the delayed write happen. One signal carrying 13
    // shows that the queue went out as a single batch.
    QVERIFY(written.wait(5000));
    QCOMPARE(written.size(), 1);
    QCOMPARE(written[0][0].toInt(), 13);
    QCOMPARE(log.pending(), 0);
    const QList<LedgerEvent> events = allEvents(f.ledger);
    QCOMPARE(events.size(), 13);
    for (int slot = 0; slot < 12; ++slot) {
        QCOMPARE(events[slot].kind, EventKind::Ended);
        QCOMPARE(events[slot].slot, std::optional<int>(slot));
        QCOMPARE(events[slot].station, QStringLiteral("PC%1").arg(slot + 1));
        // Values that were not given must read back as absent, not as 0.
        QVERIFY(!events[slot].minutes && !events[slot].cost && events[slot].text.isEmpty());
    }
    // Time in UTC to the millisecond, the local day key beside it.
    const LedgerEvent& last = events.last();
    QCOMPARE(last.time, f.clock.now().toUTC());
    QCOMPARE(last.time.timeSpec(), Qt::UTC);
    QCOMPARE(last.time.time().msec(), 123);
    QCOMPARE(last.dayKey, QStringLiteral("15/01/2026"));
    QVERIFY(!last.slot);
    QCOMPARE(last.minutes, std::optional<int>(15));
    QCOMPARE(last.cost, std::optional<double>(7.25));
    QCOMPARE(last.text, note.text);
}

void TestEventLog::bookingAndItsEventsAreOneTransaction_data()
{
    QTest::addColumn<QString>("failingTable"); // empty: nothing fails
    QTest::newRow("all stored") << QString();
    QTest::newRow("the event fails") << QStringLiteral("Events");
    QTest::newRow("the calendar day fails") << QStringLiteral("DayDates");
    QTest::newRow("the outbox fails") << QStringLiteral("Outbox");
}

// Whichever table refuses its insert, the booking and the events written with it must be stored
// together or not at all.
void TestEventLog::bookingAndItsEventsAreOneTransaction()
{
    QFETCH(QString, failingTable);
    LedgerFixture f;
    // With so long a delay the log does not write by itself during the test, so only book() and
    // flush() can empty the queue.
    EventLog log(f.ledger, f.clock, f.regional, 60000);
    ChargeBooking booking(f.ledger, f.regional, &log);
    if (!failingTable.isEmpty()) {
        // The condition holds only once the booking's detail row exists inside the open
        // transaction. The earlier event therefore gets through and the failure strikes midway,
        // which leaves something to roll back. An empty string from sideSql() means success.
        QCOMPARE(f.sideSql({QStringLiteral("CREATE TRIGGER fail BEFORE INSERT ON %1 WHEN "
                                           "(SELECT count(*) FROM DetailDays) > 0 BEGIN "
                                           "SELECT RAISE(ABORT, 'disk I/O error'); END")
                                .arg(failingTable)}),
                 QString());
    }
    LedgerEvent opened = log.stamped(EventKind::Opened);
    opened.slot = 2;
    opened.station = QStringLiteral("PC3");
    log.record(opened);
    // Gives the two events different times, so their order in the log is not a tie.
    f.clock.advanceSecs(1);

    const Result<qint64> r =
        booking.book(QStringLiteral("PC3"), QStringLiteral("15"), UsageKind::Games,
                     QStringLiteral("0.5"), f.clock.now(), 2);
    if (failingTable.isEmpty()) {
        QVERIFY2(r.ok(), qPrintable(r.error()));
        // Written with the booking, ahead of its own event; nothing waits.
        QCOMPARE(log.pending(), 0);
        const QList<LedgerEvent> events = allEvents(f.ledger);
        QCOMPARE(kindsOf(events),
                 (QStringList{QStringLiteral("opened"), QStringLiteral("booked")}));
        QCOMPARE(events[1].slot, std::optional<int>(2));
        QCOMPARE(events[1].minutes, std::optional<int>(15));
        // 15 minutes at 0.5 make 7.5.
        QCOMPARE(events[1].cost, std::optional<double>(7.5));
        QCOMPARE(events[1].dayKey, QStringLiteral("15/01/2026"));
        QCOMPARE(events[1].time, f.clock.now().toUTC());
        QCOMPARE(countRows(f, "DetailDays"), 1);
        QCOMPARE(countRows(f, "DayDates"), 1);
        // The event before, the booking, its event: each waits for head office.
        QCOMPARE(outboxOf(f), QStringLiteral("e1 d1 e2"));
        return;
    }
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains(QStringLiteral("disk I/O error")), qPrintable(r.error()));
    // Nothing of the booking stays; the event before it waits, then the failure.
    QCOMPARE(countRows(f, "DetailDays"), 0);
    QCOMPARE(countRows(f, "SumDays"), 0);
    QCOMPARE(countRows(f, "DayDates"), 0);
    QCOMPARE(countRows(f, "Events"), 0);
    QCOMPARE(countRows(f, "Outbox"), 0);
    // The "opened" event was rolled back with the booking and is waiting again; the failure adds
    // its own event behind it.
    QCOMPARE(log.pending(), 2);
    QCOMPARE(f.sideSql({QStringLiteral("DROP TRIGGER fail")}), QString());
    QCOMPARE(log.flush(), QString());
    const QList<LedgerEvent> events = allEvents(f.ledger);
    QCOMPARE(kindsOf(events),
             (QStringList{QStringLiteral("opened"), QStringLiteral("booking-failed")}));
    QCOMPARE(events[1].station, QStringLiteral("PC3"));
    QCOMPARE(events[1].slot, std::optional<int>(2));
    QCOMPARE(events[1].minutes, std::optional<int>(15));
    // The event carries the same text that book() returned to its caller.
    QCOMPARE(events[1].text, r.error());
    // Two event entries and no "d" entry: a booking that failed puts no detail row in the outbox.
    QCOMPARE(outboxOf(f), QStringLiteral("e%1 e%2").arg(events[0].id).arg(events[1].id));
}

// A failed flush() must keep its events, and the next good one must write them ahead of those
// recorded later.
void TestEventLog::eventsWaitThroughAFailedWrite()
{
    LedgerFixture f;
    // With the file moved away the ledger cannot be written, and moving it back ends the failure
    // without any loss of data.
    QVERIFY(QFile::rename(f.path, f.path + QStringLiteral(".away")));
    EventLog log(f.ledger, f.clock, f.regional, 60000);
    log.record(log.stamped(EventKind::Recount));
    QSignalSpy failed(&log, &EventLog::writeFailed);
    QVERIFY(!log.flush().isEmpty());
    QCOMPARE(failed.size(), 1);
    QCOMPARE(log.pending(), 1);

    QVERIFY(QFile::rename(f.path + QStringLiteral(".away"), f.path));
    log.record(log.stamped(EventKind::CardBatch));
    QCOMPARE(log.flush(), QString());
    QCOMPARE(kindsOf(allEvents(f.ledger)),
             (QStringList{QStringLiteral("recount"), QStringLiteral("card-batch")}));
}

// A ledger that refuses events for long: the oldest go, and the log says so
// with the ledger's reason when it starts, and how many when it ends.
void TestEventLog::eventsDroppedAtTheCapAreTold()
{
    LedgerFixture f;
    QVERIFY(QFile::rename(f.path, f.path + QStringLiteral(".away")));
    EventLog log(f.ledger, f.clock, f.regional, 60000);
    log.record(log.stamped(EventKind::Recount));
    // ignoreMessage() has to come before the call that warns, and it fails the test if the
    // expected message does not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^events log: ")));
    const QString error = log.flush();
    QVERIFY(!error.isEmpty());

    // The expected text contains the error from the flush above, so the warning must repeat the
    // ledger's reason.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("events log: more than %1 events wait for the "
                                                   "ledger (%2); the oldest are dropped")
                                        .arg(EventLog::maxPending)
                                        .arg(error)));
    // One "recount" already waits, so the queue is full one step before the loop ends. The last
    // round pushes "recount" out and sets off the warning.
    for (int i = 0; i < EventLog::maxPending; ++i)
        log.record(log.stamped(EventKind::CardBatch));
    // Once, not for every event lost.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("oldest are dropped")));
    // Two more losses, now silent, bring the total to three while the queue stays at its cap.
    log.record(log.stamped(EventKind::CardBatch));
    log.record(log.stamped(EventKind::CardBatch));
    QCOMPARE(log.pending(), EventLog::maxPending);

    QVERIFY(QFile::rename(f.path + QStringLiteral(".away"), f.path));
    // The 3 are the "recount" and the first two "card-batch" events.
    QTest::ignoreMessage(QtWarningMsg, "events log: written again; the 3 oldest events were lost");
    QCOMPARE(log.flush(), QString());
    QCOMPARE(countRows(f, "Events"), EventLog::maxPending);
    QVERIFY(!kindsOf(allEvents(f.ledger)).contains(QStringLiteral("recount")));
}

// Slots count from 0, so the last slot of a board of N is N - 1. Slot 12 appears twice, refused on
// a board of twelve and stored on one of thirteen, so the outcome depends on the board and not on
// the number alone.
void TestEventLog::everySlotOfTheBoardIsLogged_data()
{
    QTest::addColumn<int>("boardSlots");
    QTest::addColumn<int>("slot");
    QTest::addColumn<bool>("stored");
    QTest::newRow("twelve, the last slot") << 12 << 11 << true;
    // The default board leaves the ledger exactly as it was.
    QTest::newRow("twelve, a slot past them") << 12 << 12 << false;
    QTest::newRow("thirteen, the last slot") << 13 << 12 << true;
    QTest::newRow("a hundred, the last slot") << 100 << 99 << true;
    QTest::newRow("the largest board, its last slot") << 256 << 255 << true;
}

// A board of more than twelve slots widens the events log's slot column once;
// what was logged before stays with its ids and its outbox rows.
void TestEventLog::everySlotOfTheBoardIsLogged()
{
    QFETCH(int, boardSlots);
    QFETCH(int, slot);
    QFETCH(bool, stored);
    LedgerFixture f;
    // This first opening comes before any setSlotCount(), so the first event is logged under the
    // default board.
    QVERIFY(f.ledger.open().ok());
    LedgerEvent before;
    before.time = QDateTime(QDate(2026, 1, 15), QTime(9, 0), Qt::UTC);
    before.kind = EventKind::Opened;
    before.station = QStringLiteral("PC4");
    before.slot = 3;
    QVERIFY(f.ledger.appendEvents({before}).ok());
    const QList<LedgerEvent> logged = allEvents(f.ledger);
    f.ledger.close();

    for (int opening = 0; opening < 2; ++opening) { // the second finds it done
        // The count is set while the ledger is closed, so that the open() after it already works
        // with the new size.
        f.ledger.setSlotCount(boardSlots);
        QVERIFY(f.ledger.open().ok());
        f.ledger.close();
    }
    QVERIFY(f.ledger.open().ok());
    LedgerEvent after = before;
    after.time = before.time.addSecs(60);
    after.slot = slot;
    after.station = QStringLiteral("PC%1").arg(slot + 1);
    QCOMPARE(f.ledger.appendEvents({after}).ok(), stored);
    const QList<LedgerEvent> events = allEvents(f.ledger);
    QCOMPARE(events.size(), stored ? 2 : 1);
    // Outbox rows refer to events by id, so an id that changed while the column was widened would
    // leave them pointing at the wrong event.
    QCOMPARE(events.first().id, logged.first().id);
    QCOMPARE(events.first().slot, std::optional<int>(3));
    if (stored)
        QCOMPARE(events.last().slot, std::optional<int>(slot));
    // A refused event must leave no outbox row either.
    QCOMPARE(outboxOf(f),
             stored ? QStringLiteral("e%1 e%2").arg(logged.first().id).arg(events.last().id)
                    : QStringLiteral("e%1").arg(logged.first().id));
}

// The Q_OBJECT class is declared in a .cpp, so its generated moc code has to be included here for
// the program to link.
QTEST_MAIN(TestEventLog)
#include "TestEventLog.moc"
