// Head office on a local PostgreSQL cluster of its own (as the tests make
// one: initdb and pg_ctl as an unprivileged account, a Unix socket only; run
// as root). Prints:
//   - shipping: ROWS outbox rows (half bookings, half events) sent from a
//     ledger in batches, rows per second;
//   - lag: bookings made one every 250 ms on a counter whose shipper runs on
//     its own thread, the time from each booking's return until head office
//     holds its event (median, max);
//   - reports: CAFES cafés x ten years of PER_CAFE bookings at head office,
//     the takings per day, per kind, per station and per café, and the
//     events the reports window shows with them (an event per booking);
//   - a booking on a counter whose head office is down against one without a
//     head office, taking turns on the same disk (medians).
//   bench_headoffice [FOLDER] [ROWS] [CAFES] [PER_CAFE]
#include "ChargeBooking.h"
#include "Clock.h"
#include "HeadOfficeLink.h"
#include "HeadOfficeSchema.h"
#include "HeadOfficeTakings.h"
#include "RegionalSettings.h"
#include "Shipper.h"
#include "support/HeadOfficeCluster.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

using namespace quendrix;

namespace {
// Stopped on the way out of a failed run too: exit skips its destructor.
test::PostgresCluster* runningCluster = nullptr;

// Being noreturn, it can stand alone in the branch of a failed result: the code after the check
// may read the value with no else.
[[noreturn]] void die(const QString& what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    // Null until main has made its cluster, so a failure before that, such as an unusable folder,
    // just prints and exits.
    if (runningCluster)
        runningCluster->stop();
    std::exit(1);
}

// The message keeps the first 80 characters of the statement, as the fills below run to many
// lines, and adds the driver's reason. Running a new statement on q drops the rows of the one
// before.
void exec(QSqlQuery& q, const QString& sql)
{
    if (!q.exec(sql))
        die(sql.left(80) + QStringLiteral(": ") + q.lastError().text());
}

// Sorts a copy, so the caller's order stays. An even count gives the upper of the two middle
// values: 40 lags give index 20, the 21st smallest, and 3 runs give index 1. The list must not be
// empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// A new ledger whose outbox holds rows waiting: bookings and events, half each.
QString filledLedger(const QString& folder, qint64 rows)
{
    const QString path = folder + QStringLiteral("/Shipping.db");
    if (const QString error = createLedgerDatabase(path); !error.isEmpty())
        die(error);
    const QString name = QStringLiteral("fill");
    {
        // The block around this connection ends before removeDatabase, because Qt wants no
        // QSqlDatabase or QSqlQuery left on a connection that is being removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            die(db.lastError().text());
        QSqlQuery q(db);
        // One transaction holds all five inserts, so the fill pays for a single commit.
        exec(q, QStringLiteral("BEGIN"));
        // Makes rows / 2 bookings, 300 to a day: with 1,000,000 rows i runs to 499,999 and the
        // last day is 1,666 days after the first. Row i = 0 is 15 minutes at a cost of 7.5 on PC1.
        // An odd rows value is rounded down by the division.
        exec(q,
             QStringLiteral(
                 "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                 "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, KandOperation, "
                 "Cost, Computer) SELECT strftime('%d/%m/%Y', '2016-01-01', '+' || (i / 300) || "
                 "' days'), '10:00:00', 15 + i % 60, CASE i % 2 WHEN 0 THEN 'ألعاب' ELSE "
                 "'أنترنيت' END, (15 + i % 60) * 0.5, 'PC' || (1 + i % 12) FROM n")
                 .arg(rows / 2));
        // Needs the bookings above. Each day gets one row: its key, the same date turned round so
        // that it sorts as text (17/01/2016 becomes 2016-01-17), and the lowest Auto booked on it.
        exec(q, QStringLiteral(
                    "INSERT INTO DayDates SELECT DateDay2, substr(DateDay2, 7, 4) || '-' || "
                    "substr(DateDay2, 4, 2) || '-' || substr(DateDay2, 1, 2), min(Auto) FROM "
                    "DetailDays GROUP BY DateDay2"));
        // One event per booking, copied from the booking so that day, station, minutes and cost
        // agree. 288 seconds apart makes 300 events in 24 hours, the same pace as the 300 bookings
        // a day above.
        exec(q,
             QStringLiteral(
                 "INSERT INTO Events (TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, Note) "
                 "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', '2016-01-01', '+' || (Auto * 288) || "
                 "' seconds'), DateDay2, 'booked', Computer, Auto % 12, TimeOperation, Cost, "
                 "KandOperation FROM DetailDays"));
        // An outbox row names either a booking by Auto or an event by Id. Both inserts read the
        // tables filled above, so they come last, and together they give twice rows / 2 waiting
        // rows.
        exec(q, QStringLiteral("INSERT INTO Outbox (Auto) SELECT Auto FROM DetailDays"));
        exec(q, QStringLiteral("INSERT INTO Outbox (EventId) SELECT Id FROM Events"));
        exec(q, QStringLiteral("COMMIT"));
    }
    QSqlDatabase::removeDatabase(name);
    return path;
}

// Runs the event loop for ms.
void spin(int ms)
{
    // A nested loop rather than a sleep, so timers and queued signals of this thread are still
    // served during the wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Reads through the ledger's own connection, so it belongs on the thread that opened it. Called
// straight after a booking, it gives the number of the last outbox row, and the lag measurement
// relies on that row being the booking's event. An empty outbox gives 0, as max is then NULL; a
// failed query gives -1.
qint64 lastSeq(Ledger& ledger)
{
    QSqlQuery q(QSqlDatabase::database(ledger.connectionName()));
    return q.exec(QStringLiteral("SELECT max(Seq) FROM Outbox")) && q.next()
               ? q.value(0).toLongLong()
               : -1;
}
} // namespace

// The order of the four measurements matters: the reports empty the tables that shipping and lag
// have written to, and the last one stops the cluster the others need.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QDir::currentPath());
    // Text that is not a number turns into 0, and 0 rows skips the shipping measurement.
    const qint64 rows = args.value(2, QStringLiteral("1000000")).toLongLong();
    const int cafes = args.value(3, QStringLiteral("10")).toInt();
    const qint64 perCafe = args.value(4, QStringLiteral("1000000")).toLongLong();
    // Holds every ledger file of the run. Qt replaces the XXXXXX with letters of its own, so runs
    // in the same folder do not meet, and removes the folder when dir is destroyed.
    QTemporaryDir dir(folder + QStringLiteral("/bench-headoffice-XXXXXX"));
    if (!dir.isValid())
        die(QStringLiteral("cannot make a folder in ") + folder);

    test::PostgresCluster cluster;
    // From here on die has a server to stop.
    runningCluster = &cluster;
    if (const QString error = test::startHeadOffice(cluster, QStringLiteral("admin"));
        !error.isEmpty())
        die(error);
    // startHeadOffice was given this connection name. The false hands the connection over as it
    // stands, without an attempt to open it.
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("admin"), false);
    QSqlQuery q(db);
    // Head office binds each counter's role to the one café it sends for,
    // when its administrator makes the role.
    const CafeIdentity benchCafe{QUuid::createUuid(), QStringLiteral("Bench")};
    // A café of its own for the lag run: arrival is looked up by café and seq, and each new ledger
    // numbers its own outbox, so under a shared café a number already sent by the shipping run
    // could pass for an arrival.
    const CafeIdentity lagCafe{QUuid::createUuid(), QStringLiteral("Lag")};
    for (const auto& [role, cafe] : {std::pair{QStringLiteral("counter"), &benchCafe},
                                     std::pair{QStringLiteral("lag"), &lagCafe}}) {
        if (const auto made = headoffice::makeCounter(db, role, cafe->id); !made.ok())
            die(made.error());
        // PostgreSQL takes no bound parameters in ALTER ROLE, so the role name is put into the
        // text; both names are the fixed ones above. The password must equal the one written to
        // counter.pw below.
        exec(q, QStringLiteral("ALTER ROLE %1 PASSWORD 'bench-pw'").arg(role));
    }
    auto counter = HeadOfficeTarget::parse(cluster.uri(QStringLiteral("counter"))).value();
    counter.passwordFile =
        cluster.writeSecret(QStringLiteral("counter.pw"), QStringLiteral("bench-pw"));
    auto lagCounter = HeadOfficeTarget::parse(cluster.uri(QStringLiteral("lag"))).value();
    // Both roles were given the same password, so one file serves both targets.
    lagCounter.passwordFile = counter.passwordFile;
    SystemClock clock;

    // Shipping.
    if (rows > 0) {
        const QString path = filledLedger(dir.path(), rows);
        Shipper shipper(path, benchCafe, counter, clock);
        // The steps of Shipper::shipOnce, each timed.
        QElapsedTimer timer;
        // This total also covers the connect, which is in none of the three sums. The last read,
        // the one that finds nothing, counts in both the total and readMs.
        timer.start();
        qint64 sent = 0;
        double readMs = 0;
        double sendMs = 0;
        double markMs = 0;
        if (const Result<> connected = shipper.connect(); !connected.ok())
            die(connected.error());
        // Ends when no row waits. That depends on markSent: a batch left unmarked would be read
        // and sent again without end.
        for (;;) {
            QElapsedTimer step;
            step.start();
            const Result<OutboxBatch> waiting = shipper.outbox().waiting(Shipper::defaultBatch);
            readMs += step.nsecsElapsed() / 1e6;
            if (!waiting)
                die(waiting.error());
            const OutboxBatch& batch = *waiting;
            if (batch.rows.isEmpty())
                break;
            step.start();
            // Inside this if, sent is the result of the call and hides the row counter of the same
            // name, which is raised further down.
            if (const Result<> sent = shipper.send(batch); !sent.ok())
                die(sent.error());
            sendMs += step.nsecsElapsed() / 1e6;
            step.start();
            // Marked after the send has succeeded. A stop between the two leaves the rows waiting,
            // to be sent once more; marking first could lose them.
            if (const Result<> marked =
                    shipper.outbox().markSent(batch.lastSeq(), QStringLiteral("now"));
                !marked)
                die(marked.error());
            markMs += step.nsecsElapsed() / 1e6;
            sent += batch.rows.size();
        }
        const double s = timer.nsecsElapsed() / 1e9;
        std::printf("shipping: %lld rows in %.2f s, %.0f rows/s (batches of %d; reading the "
                    "ledger %.1f s, sending %.1f s, marking %.1f s)\n",
                    sent, s, sent / s, Shipper::defaultBatch, readMs / 1000, sendMs / 1000,
                    markMs / 1000);
    }

    // Lag under normal use.
    {
        const QString path = dir.filePath(QStringLiteral("Lag.db"));
        createLedgerDatabase(path);
        Ledger ledger(path);
        RegionalSettings regional;
        ChargeBooking booking(ledger, regional);
        if (const Result<> r = ledger.open(); !r.ok())
            die(r.error());
        const CafeIdentity& cafe = lagCafe;
        HeadOfficeLink link(path, cafe, lagCounter, clock);
        // From here the link works from the path of the ledger file that this thread goes on
        // booking into.
        link.start();
        QSqlQuery arrived(db);
        // Prepared once and run at every poll on the administrator's connection, not the
        // counter's. The id is bound as text without braces, hence the cast to uuid.
        arrived.prepare(
            QStringLiteral("SELECT 1 FROM quendrix.events WHERE cafe_id = ?::uuid AND seq = ?"));
        std::vector<double> lags;
        for (int i = 0; i < 40; ++i) {
            // The loop waits for each arrival before it comes round, so the next booking falls 250
            // ms after the last one has arrived and no two are under way together.
            spin(250);
            const Result<qint64> r =
                booking.book(QStringLiteral("PC%1").arg(i % 12), QStringLiteral("15"),
                             UsageKind::Games, QStringLiteral("0.5"), clock.now(), i % 12);
            // Started after book has returned, so the booking's own time stays out of the lag;
            // looking up its seq is counted.
            QElapsedTimer timer;
            timer.start();
            if (!r.ok())
                die(r.error());
            const qint64 seq = lastSeq(ledger);
            for (;;) {
                arrived.addBindValue(cafe.id.toString(QUuid::WithoutBraces));
                arrived.addBindValue(seq);
                if (!arrived.exec())
                    die(arrived.lastError().text());
                if (arrived.next())
                    break;
                // Without this limit a shipper that cannot reach head office would keep the run
                // going for good.
                if (timer.elapsed() > 30000)
                    die(QStringLiteral("a booking did not arrive in 30 s"));
                // The pause sets the precision: a lag can read about 5 ms too long, plus the time
                // of one query.
                spin(5);
            }
            lags.push_back(timer.nsecsElapsed() / 1e6);
        }
        std::printf("lag: %zu bookings, one every 250 ms: median %.0f ms, max %.0f ms (a round "
                    "every %d ms when nothing waits)\n",
                    lags.size(), median(lags), *std::max_element(lags.begin(), lags.end()),
                    Shipper::idleMs);
    }

    // Reports over many cafés and ten years.
    {
        QElapsedTimer fill;
        fill.start();
        // Clears what the shipping and lag runs sent, so the reports count just the bookings
        // filled in here.
        exec(q, QStringLiteral("TRUNCATE quendrix.bookings, quendrix.daily"));
        for (int c = 0; c < cafes; ++c) {
            // Spreads each café's bookings evenly over 3,650 days. With 1,000,000 of them, i = 1
            // falls on 2016-01-01 and the last, 3,650 days on, on 2025-12-29, inside the ranges
            // asked for below. The cast to bigint is needed: 1,000,000 * 3650 is beyond a 32-bit
            // integer.
            exec(q,
                 QStringLiteral(
                     "INSERT INTO quendrix.bookings (cafe_id, seq, cafe_name, day_key, "
                     "local_date, start_time, minutes, kind, cost, station) SELECT "
                     "'%1'::uuid, i, 'Café %2', "
                     "to_char(date '2016-01-01' + (i::bigint * 3650 / %3)::int, 'DD/MM/YYYY'), "
                     "date '2016-01-01' + (i::bigint * 3650 / %3)::int, '10:00:00', 15 + i % 60, "
                     "CASE i % 2 WHEN 0 THEN 'ألعاب' ELSE 'أنترنيت' END, (15 + i % 60) * 0.5, "
                     "'PC' || (1 + i % 12) FROM generate_series(1, %3) AS i")
                     .arg(QUuid::createUuid().toString(QUuid::WithoutBraces))
                     .arg(c + 1)
                     .arg(perCafe));
        }
        // An event per booking, as the counters send them (each booking
        // has at least its "booked" one).
        exec(q, QStringLiteral("TRUNCATE quendrix.events"));
        // The added 10,000,000,000 keeps event numbers apart from the booking numbers of the same
        // café. Times run from 10:00 to 19:59 on the booking's day: seq 1 gives 10:01, seq 599
        // gives 19:59.
        exec(q, QStringLiteral("INSERT INTO quendrix.events (cafe_id, seq, cafe_name, time_utc, "
                               "day_key, kind, station, slot, minutes, cost) SELECT cafe_id, "
                               "seq + 10000000000, cafe_name, local_date + time '10:00' + "
                               "seq % 600 * interval '1 minute', day_key, 'booked', station, "
                               "seq % 12, minutes, cost FROM quendrix.bookings"));
        // Gives the planner fresh statistics after the bulk fill, so the timings do not hang on
        // whether autovacuum has come round yet.
        exec(q, QStringLiteral("ANALYZE quendrix.bookings"));
        exec(q, QStringLiteral("ANALYZE quendrix.events"));
        std::printf("reports: %d cafés x %lld bookings over ten years at head office (filled in "
                    "%.0f s)\n",
                    cafes, perCafe, fill.elapsed() / 1000.0);
        // The reports window's takings over every café, and over one.
        const QUuid oneCafe = [&] {
            // Any café will do, as all are filled alike. With no bookings this gives a null id,
            // which below stands for all cafés.
            exec(q, QStringLiteral("SELECT cafe_id FROM quendrix.bookings LIMIT 1"));
            return q.next() ? QUuid::fromString(q.value(0).toString()) : QUuid();
        }();
        const std::tuple<const char*, QDate, QDate, QUuid> reports[] = {
            {"all cafés, ten years", QDate(2016, 1, 1), QDate(2025, 12, 31), QUuid()},
            {"all cafés, one year", QDate(2025, 1, 1), QDate(2025, 12, 31), QUuid()},
            {"one café, ten years", QDate(2016, 1, 1), QDate(2025, 12, 31), oneCafe},
        };
        for (const auto& [title, from, to, cafe] : reports) {
            std::vector<double> ms;
            qint64 blocks = 0;
            // The median of three leaves out a slow first run on cold caches.
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer timer;
                timer.start();
                const auto r = headOfficeTakingsOf(db, from, to, cafe);
                ms.push_back(timer.nsecsElapsed() / 1e6);
                if (!r.ok())
                    die(r.error());
                blocks = r->report.total.blocks;
            }
            std::printf("  %-22s per day, kind, station and café: median of 3 %.0f ms (%lld "
                        "bookings)\n",
                        title, median(ms), blocks);
        }
        // The events the window shows with them: the range's first 100,000.
        for (const auto& [title, from, to, cafe] : reports) {
            std::vector<double> ms;
            qsizetype shown = 0;
            bool more = false;
            for (int i = 0; i < 3; ++i) {
                QElapsedTimer timer;
                timer.start();
                // The upper end is midnight after the last day, so that the whole of that day is
                // covered: to = 2025-12-31 gives 2026-01-01 00:00.
                const auto r =
                    headOfficeEventsOf(db, QDateTime(from, QTime(0, 0)),
                                       QDateTime(to.addDays(1), QTime(0, 0)), 100000, &more, cafe);
                ms.push_back(timer.nsecsElapsed() / 1e6);
                if (!r.ok())
                    die(r.error());
                shown = r->size();
            }
            std::printf("  %-22s events: median of 3 %.0f ms (%lld shown%s)\n", title, median(ms),
                        qint64(shown), more ? ", more left out" : "");
        }
    }

    // A booking with head office down, against one without a head office.
    {
        // The administrator's connection is closed before its server goes away; nothing below asks
        // head office for anything.
        db.close();
        if (const QString error = cluster.stop(); !error.isEmpty())
            die(error);
        const QString downPath = dir.filePath(QStringLiteral("Down.db"));
        const QString nonePath = dir.filePath(QStringLiteral("None.db"));
        createLedgerDatabase(downPath);
        createLedgerDatabase(nonePath);
        Ledger down(downPath);
        Ledger none(nonePath);
        RegionalSettings regional;
        ChargeBooking bookDown(down, regional);
        ChargeBooking bookNone(none, regional);
        // Uses the counter's target, whose server is now stopped. The new café has no role at head
        // office and needs none, as nothing can be sent.
        HeadOfficeLink link(downPath, CafeIdentity{QUuid::createUuid(), QStringLiteral("Down")},
                            counter, clock);
        link.start();
        std::vector<double> withDown;
        std::vector<double> without;
        for (int i = 0; i < 1000; ++i) {
            // Each goes first every other time, so neither gains from the order.
            const std::pair<ChargeBooking*, std::vector<double>*> down{&bookDown, &withDown};
            const std::pair<ChargeBooking*, std::vector<double>*> plain{&bookNone, &without};
            // For even i the plain ledger books first, for odd i the one with the link. The pairs
            // hold pointers, so the copies made here still fill the outer vectors.
            for (auto [booking, into] : i % 2 ? std::array{down, plain} : std::array{plain, down}) {
                QElapsedTimer timer;
                timer.start();
                const Result<qint64> r =
                    booking->book(QStringLiteral("PC%1").arg(i % 12), QStringLiteral("15"),
                                  UsageKind::Games, QStringLiteral("0.5"), clock.now(), i % 12);
                into->push_back(timer.nsecsElapsed() / 1e6);
                if (!r.ok())
                    die(r.error());
            }
            // The shipper's retries run meanwhile, on their thread.
            QCoreApplication::processEvents();
        }
        std::printf("booking with head office down: median %.3f ms; without a head office: "
                    "median %.3f ms (1000 each, taking turns)\n",
                    median(withDown), median(without));
    }
    return 0;
}
