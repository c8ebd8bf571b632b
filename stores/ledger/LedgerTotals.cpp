/*
 * Reads day keys, their calendar days and grouped sums from the ledger's tables for the reports.
 * Every query first gets the ledger's connection, which opens the ledger when needed, and hands
 * back an error text if that fails. The two sum methods differ just in the rows and groups they
 * pick; both pass that tail of the statement to one shared query, which hands each group to the
 * caller's sink as it is read.
 */
#include "LedgerTotals.h"

#include "Ledger.h"
#include "SqlErrorText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>

namespace quendrix {

// On the ledger's own connection: a report reads what the counter committed.
QString LedgerTotals::connection(QSqlDatabase* db)
{
    // Opening an open ledger does nothing, so every query can start here. The false below keeps Qt
    // from opening the connection by itself.
    if (const Result<> opened = m_ledger.open(); !opened.ok())
        return opened.error();
    *db = QSqlDatabase::database(m_ledger.connectionName(), false);
    return {};
}

QString LedgerTotals::dayKeys(QStringList* keys)
{
    QSqlDatabase db;
    if (const QString error = connection(&db); !error.isEmpty())
        return error;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT DateDay FROM SumDays")))
        return sqlErrorText(query.lastError());
    while (query.next())
        *keys << query.value(0).toString();
    return {};
}

QString LedgerTotals::keyDays(QHash<QString, QList<KeyDay>>* days)
{
    QSqlDatabase db;
    if (const QString error = connection(&db); !error.isEmpty())
        return error;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral(
            "SELECT DateDay, LocalDate, FirstAuto FROM DayDates ORDER BY DateDay, FirstAuto")))
        return sqlErrorText(query.lastError());
    // KeyDay takes the row number first, so column 2 is read before column 1. Each key's list
    // rises by firstAuto.
    while (query.next()) {
        (*days)[query.value(0).toString()].append(
            {query.value(2).toLongLong(),
             QDate::fromString(query.value(1).toString(), Qt::ISODate)});
    }
    return {};
}

QString LedgerTotals::sumsOfKeys(const QStringList& keys, const SumSink& each)
{
    // Without keys the sink is not called and the ledger stays unopened. Otherwise the whole list
    // travels as one JSON array in a single bound value, whatever its length.
    if (keys.isEmpty())
        return {};
    // One pass over the index DetailTotals, key after key, already in the
    // order of the groups.
    return sums(
        QStringLiteral("INDEXED BY DetailTotals WHERE DateDay2 IN (SELECT value FROM "
                       "json_each(?)) GROUP BY DateDay2, KandOperation, Computer"),
        {QString::fromUtf8(
            QJsonDocument(QJsonArray::fromStringList(keys)).toJson(QJsonDocument::Compact))},
        each);
}

QString LedgerTotals::sumsOfSpan(const QString& key, qint64 fromAuto, qint64 toAuto,
                                 const SumSink& each)
{
    // From 5 to 9 takes rows 5 to 8, so adjoining spans never count a row twice.
    return sums(QStringLiteral("WHERE DateDay2 = ? AND Auto >= ? AND Auto < ? "
                               "GROUP BY KandOperation, Computer"),
                {key, fromAuto, toAuto}, each);
}

QString LedgerTotals::sums(const QString& rowsAndGroups, const QVariantList& values,
                           const SumSink& each)
{
    QSqlDatabase db;
    if (const QString error = connection(&db); !error.isEmpty())
        return error;
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // total() gives 0.0 for a group whose costs are all NULL; sum() gives NULL there, which
    // toLongLong() reads as 0.
    query.prepare(QStringLiteral("SELECT DateDay2, KandOperation, Computer, count(*), "
                                 "sum(TimeOperation), total(Cost) FROM DetailDays ") +
                  rowsAndGroups);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return sqlErrorText(query.lastError());
    while (query.next()) {
        // The columns stand in the order of DetailSum's fields; change both together.
        each({query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
              query.value(3).toLongLong(), query.value(4).toLongLong(), query.value(5).toDouble()});
    }
    return {};
}

} // namespace quendrix
