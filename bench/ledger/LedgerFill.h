#pragma once

// A ledger of many years for the benchmarks, filled in one transaction
// through a connection of its own, day after day in the order a café books
// them: rows detail rows spread evenly over days days from 2016-01-01, games
// and internet in turn over twelve stations, every day row with an empty total.

#include "Ledger.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <utility>

namespace quendrix::bench {

// The value of a read the bench needs; a failure ends the bench with its
// reason rather than measuring an empty ledger.
template <typename T> T must(Result<T> result)
{
    if (!result)
        qFatal("bench: %s", qPrintable(result.error()));
    return std::move(result).value();
}

// The ledger benchmarks' arguments: [folder] [rows] [days] [runs], ten years
// of a million rows and five runs by default.
struct LedgerArgs {
    QString folder;
    qint64 rows = 1000000;
    int days = 3650;
    int runs = 5;
};
inline LedgerArgs ledgerArgs(const QStringList& args, const QString& defaultFolder)
{
    LedgerArgs out;
    out.folder = args.size() > 1 && !args[1].isEmpty() ? args[1] : defaultFolder;
    if (args.size() > 2)
        out.rows = args[2].toLongLong();
    if (args.size() > 3)
        out.days = args[3].toInt();
    if (args.size() > 4)
        out.runs = args[4].toInt();
    return out;
}

// Fills a ledger that has its tables. cost: the SQL of a row's amount from
// its number i and its minutes (1 + i % 120); more: statements run in the
// same transaction after the rows.
inline QString fillLedger(const QString& path, qint64 rows, int days, const QString& cost,
                          const QStringList& more)
{
    const QString name = QStringLiteral("bench-fill");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open())
            return db.lastError().text();
        QSqlQuery q(db);
        const QStringList statements =
            QStringList{
                QStringLiteral("PRAGMA synchronous = OFF"),
                QStringLiteral("BEGIN"),
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE "
                    "i + 1 < %1) "
                    "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, "
                    "KandOperation, Cost, Computer) "
                    "SELECT strftime('%d/%m/%Y', '2016-01-01', '+' || (i * %2 / %1) || "
                    "' days'), time(36000 + i % 40000, 'unixepoch'), 1 + i % 120, "
                    "CASE i % 2 WHEN 0 THEN 'ألعاب' ELSE 'أنترنيت' END, %3, "
                    "'PC' || (1 + i % 12) FROM n")
                    .arg(rows)
                    .arg(days)
                    .arg(cost),
                QStringLiteral("INSERT INTO SumDays (DateDay, SumDay) SELECT DISTINCT DateDay2, "
                               "NULL FROM DetailDays"),
            } +
            more + QStringList{QStringLiteral("COMMIT")};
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

// A new ledger at path (an old file replaced): its tables, then fillLedger.
// The error with its step ("create: ", "fill: "), empty when made.
inline QString makeLedger(const QString& path, qint64 rows, int days, const QString& cost,
                          const QStringList& more = {})
{
    QFile::remove(path);
    if (const QString e = createLedgerDatabase(path); !e.isEmpty())
        return QStringLiteral("create: ") + e;
    if (const QString e = fillLedger(path, rows, days, cost, more); !e.isEmpty())
        return QStringLiteral("fill: ") + e;
    return {};
}

} // namespace quendrix::bench
