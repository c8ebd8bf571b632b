// The reports window's figures over ten years: 1,000,000 detail rows over
// 3,650 days, the first five years booked before the events log (their days
// read from their keys), the last five with it. Prints the time of the
// takings query with its three tables, and of the chart built on them and
// drawn; the goal for both together is under 300 ms.
// Usage: bench_reports [folder for the ledger file] [rows] [days] [runs]

#include "Ledger.h"
#include "LedgerFill.h"
#include "RegionalSettings.h"
#include "ReportTable.h"
#include "TakingsChart.h"
#include "TakingsReport.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quendrix;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir temp;
    const auto [folder, rows, days, runs] = bench::ledgerArgs(app.arguments(), temp.path());
    const QString path = folder + QStringLiteral("/BenchReports.db");
    QElapsedTimer timer;
    timer.start();
    // The second half of the days was booked with the events log.
    const QString withEvents =
        QStringLiteral("INSERT INTO DayDates (DateDay, LocalDate, FirstAuto) "
                       "SELECT DateDay2, substr(DateDay2, 7, 4) || '-' || substr(DateDay2, 4, "
                       "2) || '-' || substr(DateDay2, 1, 2), min(Auto) FROM DetailDays "
                       "WHERE Auto > %1 GROUP BY DateDay2")
            .arg(rows / 2);
    if (const QString e = bench::makeLedger(path, rows, days,
                                            QStringLiteral("(1 + i % 120) * 0.25"), {withEvents});
        !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    std::printf("ledger: %lld detail rows over %d days, filled in %lld ms\n", rows, days,
                timer.elapsed());

    Ledger ledger(path);
    RegionalSettings regional{QLocale::c()};
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    const QDate from(2016, 1, 1);
    const QDate to = from.addDays(days - 1);
    QList<qint64> queryMs;
    QList<qint64> chartMs;
    for (int run = 0; run < runs; ++run) {
        timer.restart();
        const auto result = takingsOf(ledger, from, to, regional);
        if (const auto* failed = std::get_if<TakingsError>(&result)) {
            std::fprintf(stderr, "query: %s\n", qPrintable(failed->text));
            return 1;
        }
        const TakingsReport& report = std::get<TakingsReport>(result);
        const ReportTable byDay = takingsByDayTable(report);
        const ReportTable byKind = takingsByKindTable(report);
        const ReportTable byStation = takingsByStationTable(report);
        queryMs << timer.elapsed();

        timer.restart();
        QChartView view;
        view.resize(900, 360);
        view.setChart(makeTakingsChart(report, regional));
        const QPixmap drawn = view.grab();
        chartMs << timer.elapsed();
        std::printf("run %d: query and tables %lld ms (%lld days, %lld blocks, %lld stations), "
                    "chart %lld ms (%dx%d)\n",
                    run + 1, queryMs.last(), qint64(byDay.rows.size() - 1), report.total.blocks,
                    qint64(byStation.rows.size() - 1), chartMs.last(), drawn.width(),
                    drawn.height());
        if (report.total.blocks != rows || byKind.rows.size() != 3) {
            std::fprintf(stderr, "wrong figures\n");
            return 1;
        }
    }
    std::sort(queryMs.begin(), queryMs.end());
    std::sort(chartMs.begin(), chartMs.end());
    std::printf("ten years: query and tables median %lld ms, chart median %lld ms, together %lld "
                "ms (goal < 300 ms)\n",
                queryMs[queryMs.size() / 2], chartMs[chartMs.size() / 2],
                queryMs[queryMs.size() / 2] + chartMs[chartMs.size() / 2]);
    return 0;
}
