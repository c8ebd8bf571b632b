// The recount of a ledger of ten years: 1,000,000 detail rows over 3,650
// days. Prints the time of each recount and the median; the goal is under 2 s.
// Usage: bench_recount [folder for the ledger file] [rows] [days] [runs]

#include "Ledger.h"
#include "LedgerFill.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace quendrix;

namespace {
// One day's total added in C++ from the rows in stored order, to check the
// recount against.
double expectedTotal(Ledger& ledger, const QString& day)
{
    double sum = 0;
    for (const DetailRow& row : bench::must(ledger.details(day)))
        sum += row.cost.value_or(0.0);
    return sum;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const auto [folder, rows, days, runs] = bench::ledgerArgs(app.arguments(), temp.path());
    const QString path = folder + QStringLiteral("/BenchLedger.db");
    QElapsedTimer timer;
    timer.start();
    // Every 97th amount is missing, as rows of old ledgers can be.
    if (const QString e = bench::makeLedger(
            path, rows, days,
            QStringLiteral("CASE WHEN i % 97 = 0 THEN NULL ELSE (1 + i % 120) * 0.25 END"));
        !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    Ledger ledger(path);
    const QList<DayRow> before = bench::must(ledger.days());
    std::printf("ledger: %lld detail rows over %lld days, filled in %lld ms\n", rows,
                qint64(before.size()), timer.elapsed());

    // Wall time is what the operator waits; the processor time of this
    // program shows the work itself when others share the machine.
    QList<qint64> times;
    QList<qint64> cpuTimes;
    for (int run = 0; run < runs; ++run) {
        const std::clock_t cpuStart = std::clock();
        timer.restart();
        const Result<> r = ledger.recount();
        times << timer.elapsed();
        cpuTimes << qint64(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
        if (!r.ok()) {
            std::fprintf(stderr, "recount: %s\n", qPrintable(r.error()));
            return 1;
        }
        std::printf("recount %d: %lld ms (processor %lld ms)\n", run + 1, times.last(),
                    cpuTimes.last());
    }
    std::sort(times.begin(), times.end());
    std::sort(cpuTimes.begin(), cpuTimes.end());

    // The totals are right, not only quick: a few days checked by hand.
    const QList<DayRow> after = bench::must(ledger.days());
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
