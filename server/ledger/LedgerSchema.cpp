#include "LedgerSchema.h"

#include "IoResult.h"
#include "SqlErrorText.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quendrix::ledgerschema {

namespace {
// The tables, their widths and the index of the first version.
const char* const kVersion1[] = {
    "CREATE TABLE SumDays ("
    " DateDay TEXT NOT NULL PRIMARY KEY CHECK (length(DateDay) <= 15),"
    " SumDay REAL)",
    "CREATE TABLE DetailDays ("
    " Auto INTEGER PRIMARY KEY AUTOINCREMENT,"
    " DateDay2 TEXT CHECK (length(DateDay2) <= 15),"
    " StartOperation TEXT CHECK (length(StartOperation) <= 15),"
    " TimeOperation INTEGER CHECK (TimeOperation BETWEEN -32768 AND 32767),"
    " KandOperation TEXT CHECK (length(KandOperation) <= 15),"
    " Cost REAL,"
    " Computer TEXT CHECK (length(Computer) <= 35))",
    "CREATE INDEX DateDayIndex ON DetailDays (DateDay2)",
};

// What the second version adds; a new ledger and an upgraded one get the same.
const char* const kVersion2[] = {
    // One row per thing that happened. TimeUtc is ISO 8601 in UTC with
    // milliseconds, so text order is time order; Kind is a stable code word.
    "CREATE TABLE Events ("
    " Id INTEGER PRIMARY KEY,"
    " TimeUtc TEXT NOT NULL,"
    " DayKey TEXT,"
    " Kind TEXT NOT NULL,"
    " Station TEXT,"
    " Slot INTEGER CHECK (Slot BETWEEN 0 AND 11),"
    " Minutes INTEGER,"
    " Cost REAL,"
    " Note TEXT)",
    "CREATE INDEX EventsByTime ON Events (TimeUtc)",
    // The calendar day (yyyy-MM-dd) a day key stood for, from the first
    // detail row booked under it on that day. A day key is text in whatever
    // short date format was in force, so this is how a range of dates finds
    // its rows when the format has changed.
    "CREATE TABLE DayDates ("
    " DateDay TEXT NOT NULL,"
    " LocalDate TEXT NOT NULL,"
    " FirstAuto INTEGER NOT NULL,"
    " PRIMARY KEY (DateDay, LocalDate)) WITHOUT ROWID",
    // The takings of a range are summed from this index alone, in key order.
    ("CREATE INDEX DetailTotals ON DetailDays (DateDay2, KandOperation, Computer, TimeOperation, "
     "Cost)"),
};

template <std::size_t N> QString execList(QSqlQuery& query, const char* const (&statements)[N])
{
    for (const char* statement : statements) {
        if (!query.exec(QString::fromLatin1(statement)))
            return sqlErrorText(query.lastError());
    }
    return {};
}

QString setVersion(QSqlQuery& query)
{
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(currentVersion)))
        return sqlErrorText(query.lastError());
    return {};
}

// Commits, or rolls back and returns the first error.
QString finish(QSqlQuery& query, QString error)
{
    if (error.isEmpty() && !query.exec(QStringLiteral("COMMIT")))
        error = sqlErrorText(query.lastError());
    if (!error.isEmpty())
        query.exec(QStringLiteral("ROLLBACK"));
    return error;
}

// A whole copy under the backup's name, flushed to the disk, or none: an
// older backup stays until the new one is complete.
QString copyAside(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return fileOpenError(from, source.errorString());
    QSaveFile copy(to);
    if (!copy.open(QIODevice::WriteOnly))
        return fileCreateError(to, copy.errorString());
    constexpr qint64 chunk = 1 << 20;
    while (!source.atEnd()) {
        const QByteArray bytes = source.read(chunk);
        if (source.error() != QFileDevice::NoError) {
            copy.cancelWriting();
            return fileOpenError(from, source.errorString());
        }
        if (copy.write(bytes) != bytes.size()) {
            const QString reason = copy.errorString();
            copy.cancelWriting();
            return fileCreateError(to, reason);
        }
    }
    // commit() of Qt 6.4 misses a failed last flush; flush first.
    if (!copy.flush()) {
        const QString reason = copy.errorString();
        copy.cancelWriting();
        return fileCreateError(to, reason);
    }
    if (!copy.commit())
        return fileCreateError(to, copy.errorString());
    return {};
}
} // namespace

QString create(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return sqlErrorText(query.lastError());
    QString error = execList(query, kVersion1);
    if (error.isEmpty())
        error = execList(query, kVersion2);
    if (error.isEmpty())
        error = setVersion(query);
    return finish(query, error);
}

QString version1BackupPath(const QString& localPath)
{
    return localPath + QStringLiteral(".v1-backup");
}

QString upgradeFromVersion1(QSqlDatabase& db, const QString& localPath)
{
    QSqlQuery query(db);
    // No other program reads or writes the file while it is copied and
    // changed; a version 1 ledger has a rollback journal, so the file itself
    // holds every committed row.
    if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
        return sqlErrorText(query.lastError());
    QString error = copyAside(localPath, version1BackupPath(localPath));
    if (error.isEmpty())
        error = execList(query, kVersion2);
    if (error.isEmpty())
        error = setVersion(query);
    error = finish(query, error);
    if (!error.isEmpty())
        return QStringLiteral("The takings ledger could not be brought to version %1: %2")
            .arg(currentVersion)
            .arg(error);
    return {};
}

} // namespace quendrix::ledgerschema
