#include "LedgerSchema.h"

#include "IoResult.h"
#include "SqlErrorText.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unistd.h>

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

// What the third version adds: the outbox. Seq is the local half of a row's
// id at head office; AUTOINCREMENT, so a number is never given twice. A row
// names either a booking (its detail row) or an event. SentUtc stays empty
// until head office has committed the row; the partial index keeps what
// waits to be sent apart from years of sent rows.
const char* const kVersion3[] = {
    "CREATE TABLE Outbox ("
    " Seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " Auto INTEGER,"
    " EventId INTEGER,"
    " SentUtc TEXT,"
    " CHECK ((Auto IS NULL) <> (EventId IS NULL)))",
    "CREATE INDEX OutboxWaiting ON Outbox (Seq) WHERE SentUtc IS NULL",
};

const char* const narrowSlots = "Slot BETWEEN 0 AND 11";

// The events log as the second version has it, but for any board's slot.
const char* const kWideEvents[] = {
    "CREATE TABLE EventsWide ("
    " Id INTEGER PRIMARY KEY,"
    " TimeUtc TEXT NOT NULL,"
    " DayKey TEXT,"
    " Kind TEXT NOT NULL,"
    " Station TEXT,"
    " Slot INTEGER CHECK (Slot BETWEEN 0 AND 255),"
    " Minutes INTEGER,"
    " Cost REAL,"
    " Note TEXT)",
    ("INSERT INTO EventsWide (Id, TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, Note)"
     " SELECT Id, TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, Note FROM Events"),
    "DROP TABLE Events",
    "ALTER TABLE EventsWide RENAME TO Events",
    "CREATE INDEX EventsByTime ON Events (TimeUtc)",
};

// An upgraded ledger's rows take their places in the outbox, the bookings
// first, each kind in the order it was stored.
const char* const kHistoryIntoOutbox[] = {
    "INSERT INTO Outbox (Auto) SELECT Auto FROM DetailDays ORDER BY Auto",
    "INSERT INTO Outbox (EventId) SELECT Id FROM Events ORDER BY Id",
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
        error = execList(query, kVersion3);
    if (error.isEmpty())
        error = setVersion(query);
    return finish(query, error);
}

QString backupPath(const QString& localPath, int version)
{
    return localPath + QStringLiteral(".v%1-backup").arg(version);
}

namespace {
// A copy of a ledger in write-ahead mode: its committed rows may still be in
// the log beside it, so SQLite writes one whole file from a consistent
// reading, under a temporary name, flushed, then renamed over the backup.
QString snapshotAside(QSqlDatabase& db, const QString& to)
{
    const QString building = to + QStringLiteral(".new");
    QFile::remove(building);
    QSqlQuery query(db);
    query.prepare(QStringLiteral("VACUUM INTO ?"));
    query.addBindValue(building);
    if (!query.exec()) {
        const QString reason = sqlErrorText(query.lastError());
        QFile::remove(building);
        return fileCreateError(to, reason);
    }
    QFile copy(building);
    if (!copy.open(QIODevice::ReadWrite) || ::fsync(copy.handle()) != 0) {
        const QString reason = copy.errorString();
        QFile::remove(building);
        return fileCreateError(to, reason);
    }
    copy.close();
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(to).constData()) !=
        0) {
        QFile::remove(building);
        return fileCreateError(to, QString::fromLocal8Bit(std::strerror(errno)));
    }
    return {};
}

// The version read inside the upgrade's own transaction, so two programs
// opening the same old ledger do not both upgrade it.
int versionNow(QSqlQuery& query)
{
    return query.exec(QStringLiteral("PRAGMA user_version")) && query.next()
               ? query.value(0).toInt()
               : -1;
}
} // namespace

QString upgrade(QSqlDatabase& db, const QString& localPath, int fromVersion)
{
    QSqlQuery query(db);
    QString error;
    const QString backup = backupPath(localPath, fromVersion);
    if (fromVersion >= 2) {
        error = snapshotAside(db, backup);
        if (error.isEmpty() && !query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            error = sqlErrorText(query.lastError());
    } else {
        // No other program reads or writes the file while it is copied and
        // changed; a version 1 ledger has a rollback journal, so the file
        // itself holds every committed row.
        if (!query.exec(QStringLiteral("BEGIN EXCLUSIVE")))
            return sqlErrorText(query.lastError());
        error = copyAside(localPath, backup);
    }
    if (!error.isEmpty() && fromVersion >= 2)
        return QStringLiteral("The takings ledger could not be brought to version %1: %2")
            .arg(currentVersion)
            .arg(error);
    const int found = error.isEmpty() ? versionNow(query) : fromVersion;
    if (error.isEmpty() && found == currentVersion)
        return finish(query, {}); // another program has just done it
    if (error.isEmpty() && found != fromVersion)
        error = QStringLiteral("the version changed from %1 to %2 meanwhile")
                    .arg(fromVersion)
                    .arg(found);
    if (error.isEmpty() && fromVersion < 2)
        error = execList(query, kVersion2);
    if (error.isEmpty())
        error = execList(query, kVersion3);
    if (error.isEmpty())
        error = execList(query, kHistoryIntoOutbox);
    if (error.isEmpty())
        error = setVersion(query);
    error = finish(query, error);
    if (!error.isEmpty())
        return QStringLiteral("The takings ledger could not be brought to version %1: %2")
            .arg(currentVersion)
            .arg(error);
    return {};
}

QString widenEventSlots(QSqlDatabase& db, int slotTotal)
{
    if (slotTotal <= 12)
        return {};
    QSqlQuery query(db);
    auto narrow = [&query]() -> std::optional<bool> {
        if (!query.exec(QStringLiteral(
                "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'Events'")))
            return std::nullopt;
        return query.next() && query.value(0).toString().contains(QLatin1String(narrowSlots));
    };
    // Looked at once more inside the transaction: another counter may have
    // just done it.
    const auto before = narrow();
    if (!before)
        return sqlErrorText(query.lastError());
    if (!*before)
        return {};
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return sqlErrorText(query.lastError());
    const auto inside = narrow();
    QString error = inside ? QString() : sqlErrorText(query.lastError());
    if (error.isEmpty() && *inside)
        error = execList(query, kWideEvents);
    error = finish(query, error);
    if (!error.isEmpty())
        return QStringLiteral("The events log could not take slots beyond the twelfth: %1")
            .arg(error);
    return {};
}

} // namespace quendrix::ledgerschema
