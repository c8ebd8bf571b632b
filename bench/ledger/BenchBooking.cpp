// Time of one charge booking (detail row, day row, calendar day, event, their
// two outbox rows, commit with a full sync in write-ahead mode) against a bare
// SQLite commit of the same six rows through the C interface, in one run, on the disk of the
// folder given (default: the current folder). The two take turns, each on a
// ledger file of its own, so both see the same disk at the same moments.
//   bench_booking [FOLDER] [BOOKINGS] [EVENTS]
// With EVENTS, both ledgers first get that many rows in the events log.
#include "ChargeBooking.h"
#include "Clock.h"
#include "RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

using namespace quendrix;

namespace {
// The booking's statements on a plain sqlite3 handle, prepared once.
class BareBooking {
public:
    // Opens without the create flag, so the ledger file must exist, and with its tables, since
    // preparing a statement checks it against the schema.
    explicit BareBooking(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) !=
            SQLITE_OK)
            fail("open");
        // WAL mode is stored in the file, but synchronous belongs to the connection and must be
        // set on this one. FULL syncs the log at each commit, which is the cost being compared.
        exec("PRAGMA journal_mode = WAL");
        exec("PRAGMA synchronous = FULL");
        // IMMEDIATE takes the write lock at the start rather than at the first insert.
        prepare(&m_begin, "BEGIN IMMEDIATE");
        prepare(&m_commit, "COMMIT");
        prepare(&m_detail, "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, "
                           "KandOperation, Cost, Computer) VALUES (?, ?, ?, ?, ?, ?)");
        // Every booking here bears the same day, so IGNORE lets the later ones pass over a day
        // that already has its row.
        prepare(&m_day, "INSERT OR IGNORE INTO SumDays (DateDay, SumDay) VALUES (?, NULL)");
        prepare(&m_dayDate, "INSERT OR IGNORE INTO DayDates (DateDay, LocalDate, FirstAuto) "
                            "VALUES (?, ?, ?)");
        prepare(&m_outboxDetail, "INSERT INTO Outbox (Auto) VALUES (?)");
        // Takes the id of the connection's latest insert, so it has to run directly after m_event;
        // an insert in between would queue the wrong id.
        prepare(&m_outboxEvent, "INSERT INTO Outbox (EventId) VALUES (last_insert_rowid())");
        prepare(&m_event, "INSERT INTO Events (TimeUtc, DayKey, Kind, Station, Slot, Minutes, "
                          "Cost, Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    }
    // Statements go before the handle, because sqlite3_close refuses to close while one is still
    // open. Finalizing a null pointer does nothing.
    ~BareBooking()
    {
        for (sqlite3_stmt* s : {m_begin, m_commit, m_detail, m_day, m_dayDate, m_event,
                                m_outboxDetail, m_outboxEvent})
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    // Writes one booking as one transaction. The detail row comes first because its id goes into
    // the outbox and the calendar day. Only the station and slot change with i: 13 gives PC1 and
    // slot 1.
    void book(int i)
    {
        // Static, so the text is encoded on the first call and not in every timing.
        static const QByteArray games = QStringLiteral("ألعاب").toUtf8();
        const QByteArray station = QByteArray("PC") + QByteArray::number(i % 12);
        step(m_begin);
        text(m_detail, 1, "17/12/2026");
        text(m_detail, 2, "10:00:00");
        sqlite3_bind_int(m_detail, 3, 15);
        text(m_detail, 4, games);
        // Nothing is reckoned on this side: 15 minutes at 0.5 is written straight as 7.5.
        sqlite3_bind_double(m_detail, 5, 7.5);
        text(m_detail, 6, station);
        step(m_detail);
        // Read before the outbox insert below, which would replace it with the outbox row's own
        // id.
        const sqlite3_int64 id = sqlite3_last_insert_rowid(m_db);
        sqlite3_bind_int64(m_outboxDetail, 1, id);
        step(m_outboxDetail);
        text(m_day, 1, "17/12/2026");
        step(m_day);
        text(m_dayDate, 1, "17/12/2026");
        text(m_dayDate, 2, "2026-12-17");
        sqlite3_bind_int64(m_dayDate, 3, id);
        step(m_dayDate);
        text(m_event, 1, "2026-12-17T08:00:00.000Z");
        text(m_event, 2, "17/12/2026");
        text(m_event, 3, "booked");
        text(m_event, 4, station);
        sqlite3_bind_int(m_event, 5, i % 12);
        sqlite3_bind_int(m_event, 6, 15);
        sqlite3_bind_double(m_event, 7, 7.5);
        text(m_event, 8, games);
        step(m_event);
        step(m_outboxEvent);
        // The wait for the disk falls here, inside the caller's timing.
        step(m_commit);
    }

private:
    // SQLite normally leaves a handle even when opening fails, so its message can be read in that
    // case too. The process ends here, without running the destructor.
    [[noreturn]] void fail(const char* what)
    {
        std::fprintf(stderr, "bare %s: %s\n", what, sqlite3_errmsg(m_db));
        std::exit(1);
    }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // Compiles a statement into the member that s points to; -1 reads the text up to its final
    // zero. On failure the statement itself is printed.
    void prepare(sqlite3_stmt** s, const char* sql)
    {
        if (sqlite3_prepare_v2(m_db, sql, -1, s, nullptr) != SQLITE_OK)
            fail(sql);
    }
    // SQLITE_TRANSIENT makes SQLite copy the bytes. That is needed because a literal passed here
    // becomes a temporary QByteArray that is gone when the call returns. Parameters count from 1.
    void text(sqlite3_stmt* s, int at, const QByteArray& value)
    {
        sqlite3_bind_text(s, at, value.constData(), int(value.size()), SQLITE_TRANSIENT);
    }
    // None of the prepared statements returns rows, so anything but SQLITE_DONE is a failure, a
    // busy file included. The reset readies the statement for the next booking and leaves its
    // bound values in place.
    void step(sqlite3_stmt* s)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            fail("step");
        sqlite3_reset(s);
    }

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_detail = nullptr;
    sqlite3_stmt* m_day = nullptr;
    sqlite3_stmt* m_dayDate = nullptr;
    sqlite3_stmt* m_event = nullptr;
    sqlite3_stmt* m_outboxDetail = nullptr;
    sqlite3_stmt* m_outboxEvent = nullptr;
};

// Fills the events log of a ledger file through a connection of its own.
void fillEvents(const QString& path, qint64 count)
{
    // Not just a shortcut: the recursive query below starts with row 0 whatever the limit, so a
    // count of 0 would still insert one event.
    if (count <= 0)
        return;
    const QString name = QStringLiteral("bench-events");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        // At 315 seconds apart, 1,000,000 events span about 3,646 days; a smaller count covers
        // less time. BEGIN and COMMIT keep the fill to one commit.
        const QStringList statements = {
            QStringLiteral("BEGIN"),
            // Ten years of events, one every five minutes or so, all kinds.
            QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < %1) "
                "INSERT INTO Events (TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, Note) "
                "SELECT strftime('%Y-%m-%dT%H:%M:%fZ', '2016-01-01', '+' || (i * 315) || "
                "' seconds'), strftime('%d/%m/%Y', '2016-01-01', '+' || (i * 315) || ' seconds'), "
                "CASE i % 4 WHEN 0 THEN 'opened' WHEN 1 THEN 'booked' WHEN 2 THEN 'ticked' ELSE "
                "'ended' END, 'PC' || (1 + i % 12), i % 12, 1 + i % 120, NULL, NULL FROM n")
                .arg(count),
            QStringLiteral("COMMIT"),
        };
        if (!db.open())
            std::exit(1);
        for (const QString& s : statements) {
            if (!q.exec(s)) {
                std::fprintf(stderr, "fill: %s\n", qPrintable(q.lastError().text()));
                std::exit(1);
            }
        }
    }
    // Comes after the block, once db and q are gone, as Qt requires for removing a connection.
    QSqlDatabase::removeDatabase(name);
}

// All three are in milliseconds.
struct Figures {
    double median;
    double p90;
    double min;
};

// Works on a sorted copy. A quantile is the value at index q times the count, rounded down: of 200
// times, the median is at index 100 and p90 at 180. The min keeps q = 1 inside the list. At least
// one time is required.
Figures figures(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    return {at(0.5), at(0.9), ms.front()};
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QDir::currentPath());
    // At least one booking, since figures cannot work on an empty list; text that is not a number
    // also ends up as 1.
    const int count = std::max(1, args.value(2, QStringLiteral("200")).toInt());
    const qint64 events = args.value(3, QStringLiteral("0")).toLongLong();

    QTemporaryDir dir(folder + QStringLiteral("/bench-booking-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("Ledger.db"));
    const QString barePath = dir.filePath(QStringLiteral("Bare.db"));
    // Both files get the same schema and the same events, so each insert meets tables and indexes
    // of equal size on either side.
    for (const QString& p : {path, barePath}) {
        if (const QString error = createLedgerDatabase(p); !error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        fillEvents(p, events);
    }
    Ledger ledger(path);
    SystemClock clock;
    RegionalSettings regional;
    ChargeBooking booking(ledger, regional);
    if (const Result<> r = ledger.open(); !r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error()));
        return 1;
    }
    // Built before the loop, so that opening the file and preparing the statements stay out of the
    // timings.
    BareBooking bare(barePath);

    std::vector<double> ours;
    std::vector<double> theirs;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        // Read at the click in the program, not in the booking.
        const QDateTime at = clock.now();
        // Covers all a caller pays for, including the making of the text arguments.
        timer.start();
        const Result<qint64> r =
            booking.book(QStringLiteral("PC%1").arg(i % 12), QStringLiteral("15"), UsageKind::Games,
                         QStringLiteral("0.5"), at, i % 12);
        ours.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error()));
            return 1;
        }
        // The same timer starts afresh, so each side is timed by itself.
        timer.start();
        bare.book(i);
        theirs.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    const Figures a = figures(ours);
    const Figures b = figures(theirs);
    std::printf("bookings: %d each on %s, %lld events in the log beforehand\n", count,
                qPrintable(dir.path()), events);
    std::printf("one booking:     median %.3f ms, p90 %.3f ms, min %.3f ms\n", a.median, a.p90,
                a.min);
    std::printf("bare WAL commit: median %.3f ms, p90 %.3f ms, min %.3f ms\n", b.median, b.p90,
                b.min);
    // The goal is printed for the reader and not enforced: medians of 3 ms and 2 ms print 1.50,
    // and a higher ratio still exits with 0.
    std::printf("ratio of medians: %.2f (goal <= 1.5)\n", a.median / b.median);
    return 0;
}
