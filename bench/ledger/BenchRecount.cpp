// The recount of a ledger of ten years: 1,000,000 detail rows over 3,650
// days. Prints the time of each recount and the median; the goal is under 2 s.
// Usage: bench_recount [folder for the ledger file] [rows] [days] [runs]

#include "Ledger.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace quendrix;

namespace {
// Fills the tables through a connection of its own, day after day in the
// order a café books them; every day row still has an empty total.
QString fill(const QString& path, qint64 rows, int days)
{
    const QString name = QStringLiteral("bench-fill");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        const QStringList statements = {
            QStringLiteral("PRAGMA synchronous = OFF"),
            QStringLiteral("BEGIN"),
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                           "i + 1 < %1) "
                           "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, "
                           "KandOperation, Cost, Computer) "
                           "SELECT strftime('%d/%m/%Y', '2016-01-01', '+' || (i * %2 / %1) || "
                           "' days'), time(36000 + i % 40000, 'unixepoch'), 1 + i % 120, "
                           "CASE i % 2 WHEN 0 THEN 'ألعاب' ELSE 'أنترنيت' END, "
                           "CASE WHEN i % 97 = 0 THEN NULL ELSE (1 + i % 120) * 0.25 END, "
                           "'PC' || (1 + i % 12) FROM n")
                .arg(rows)
                .arg(days),
            QStringLiteral("INSERT INTO SumDays (DateDay, SumDay) SELECT DISTINCT DateDay2, NULL "
                           "FROM DetailDays"),
            QStringLiteral("COMMIT"),
        };
        for (const QString& s : statements) {
            if (!q.exec(s)) {
                error = q.lastError().text();
                break;
            }
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

// One day's total added in C++ from the rows in stored order, to check the
// recount against.
double expectedTotal(Ledger& ledger, const QString& day)
{
    double sum = 0;
    for (const DetailRow& row : ledger.details(day))
        sum += row.cost.value_or(0.0);
    return sum;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir temp;
    const QString folder = args.size() > 1 && !args[1].isEmpty() ? args[1] : temp.path();
    const qint64 rows = args.size() > 2 ? args[2].toLongLong() : 1000000;
    const int days = args.size() > 3 ? args[3].toInt() : 3650;
    const int runs = args.size() > 4 ? args[4].toInt() : 5;

    const QString path = folder + QStringLiteral("/BenchLedger.db");
    QFile::remove(path);
    if (const QString e = createLedgerDatabase(path); !e.isEmpty()) {
        std::fprintf(stderr, "create: %s\n", qPrintable(e));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (const QString e = fill(path, rows, days); !e.isEmpty()) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(e));
        return 1;
    }
    Ledger ledger(path);
    const QList<DayRow> before = ledger.days();
    std::printf("ledger: %lld detail rows over %lld days, filled in %lld ms\n", rows,
                qint64(before.size()), timer.elapsed());

    // Wall time is what the operator waits; the processor time of this
    // program shows the work itself when others share the machine.
    QList<qint64> times;
    QList<qint64> cpuTimes;
    for (int run = 0; run < runs; ++run) {
        const std::clock_t cpuStart = std::clock();
        timer.restart();
        const LedgerResult r = ledger.recount();
        times << timer.elapsed();
        cpuTimes << qint64(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
        if (!r.ok()) {
            std::fprintf(stderr, "recount: %s\n", qPrintable(r.error));
            return 1;
        }
        std::printf("recount %d: %lld ms (processor %lld ms)\n", run + 1, times.last(),
                    cpuTimes.last());
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());

    // The totals are right, not only quick: a few days checked by hand.
    const QList<DayRow> after = ledger.days();
    for (const qsizetype i : {qsizetype(0), after.size() / 2, after.size() - 1}) {
        const double expected = expectedTotal(ledger, after[i].dateDay);
        if (!after[i].sumDay || *after[i].sumDay != expected) {
            std::fprintf(stderr, "wrong total for %s\n", qPrintable(after[i].dateDay));
            return 1;
        }
    }
    std::printf("recount of %lld detail rows over %lld days: median %lld ms, worst %lld ms, "
                "processor median %lld ms (goal < 2000 ms)\n",
                rows, qint64(after.size()), times[times.size() / 2], times.last(),
                cpuTimes[cpuTimes.size() / 2]);
    return 0;
}
