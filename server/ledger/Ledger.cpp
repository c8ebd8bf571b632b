/*
 * Keeps the takings in one SQLite file: a detail row for each booking and a row for each day,
 * whose total stays as it was until a recount. Each ledger object has its own named Qt connection,
 * which is opened on first use and stays open until closed. A booking runs in one transaction, so
 * a failure leaves neither of its rows behind. The database file is made by a separate function,
 * as opening refuses a missing one.
 */
#include "Ledger.h"

#include "IoResult.h"
#include "PlatformTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>

namespace quendrix {

namespace {
const QString kDriver = QStringLiteral("QSQLITE");

QString uniqueConnectionName(const char* purpose)
{
    // Qt finds connections by name across the whole program, so two ledgers under one name would
    // get in each other's way. One counter serves all purposes: after quendrix-ledger-1 comes, for
    // example, quendrix-ledger-setup-2.
    static std::atomic<quint64> next{1};
    return QStringLiteral("quendrix-%1-%2").arg(QLatin1String(purpose)).arg(next++);
}

// What a failure with no text of its own is called.
QString orUnknown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Unknown database error") : text;
}

QString errorText(const QSqlError& error)
{
    return orUnknown(error.text().trimmed());
}

// The tables, their widths and the index, as one script; user_version is the
// schema version a later release migrates from.
const char* const kSchema[] = {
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
    "PRAGMA user_version = 1",
};

// Runs statements on a connection; returns the first error text.
QString execAll(QSqlDatabase& db, std::initializer_list<QString> statements)
{
    for (const QString& statement : statements) {
        QSqlQuery query(db);
        if (!query.exec(statement))
            return errorText(query.lastError());
    }
    return {};
}

QString makeSchema(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return errorText(query.lastError());
    for (const char* statement : kSchema) {
        if (!query.exec(QString::fromLatin1(statement))) {
            // The text is read before ROLLBACK runs, as the same query object then holds the
            // rollback's own outcome.
            const QString error = errorText(query.lastError());
            query.exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return errorText(query.lastError());
    return {};
}

std::optional<double> optionalDouble(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

QVariant nullableDouble(const std::optional<double>& value)
{
    // A null of type double binds as NULL, so an absent cost is stored as empty and not as 0.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}
} // namespace

QString cutToField(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    // Width counts UTF-16 units, while SQLite's length() counts characters, so a text cut here
    // never exceeds a CHECK of the same width. A cut between the two halves of a surrogate pair
    // moves back by one: at width 15, with the first half in the 15th place, 14 units remain.
    qsizetype cut = width;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut);
}

QString Ledger::windowsPath()
{
    return win::controlDataFolder + QStringLiteral("\\Ledger.db");
}

QString Ledger::localPath(const DrivePaths& drive)
{
    return drive.toLocal(windowsPath());
}

QString createLedgerDatabase(const QString& localPath)
{
    // A file already there is left as it is, whatever it holds; open() checks its version.
    if (QFileInfo::exists(localPath))
        return {};
    // Built under a temporary name and renamed, so a half-made ledger never
    // carries the real name.
    const QString building = localPath + QStringLiteral(".new");
    // Tables left over from an interrupted run would make CREATE TABLE fail.
    QFile::remove(building);
    QString error;
    const QString connection = uniqueConnectionName("ledger-setup");
    {
        // The handle lives in a block of its own, as Qt wants no copy of it in use when the
        // connection is removed.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connection);
        db.setDatabaseName(building);
        if (!db.open())
            error = errorText(db.lastError());
        else
            error = execAll(db, {QStringLiteral("PRAGMA synchronous = FULL")});
        if (error.isEmpty())
            error = makeSchema(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not overwrite. If it fails because a ledger has appeared meanwhile, that
    // one counts as success and the new build is deleted below.
    if (error.isEmpty() && !QFile::rename(building, localPath) && !QFileInfo::exists(localPath))
        error = QStringLiteral("Cannot create file \"%1\"").arg(localPath);
    QFile::remove(building);
    return error;
}

// m_localPath has to be declared before m_windowsPath, which falls back to it after the parameter
// has been moved from.
Ledger::Ledger(QString localPath, QString windowsPath, int busyTimeoutMs, QObject* parent)
    : QObject(parent)
    , m_localPath(std::move(localPath))
    , m_windowsPath(windowsPath.isEmpty() ? m_localPath : std::move(windowsPath))
    , m_busyTimeoutMs(busyTimeoutMs)
    , m_connection(uniqueConnectionName("ledger"))
{
}

Ledger::~Ledger()
{
    close();
}

bool Ledger::isOpen() const
{
    return QSqlDatabase::contains(m_connection) &&
           QSqlDatabase::database(m_connection, false).isOpen();
}

LedgerResult Ledger::fail(const QString& text) const
{
    return {orUnknown(text), 0};
}

LedgerResult Ledger::open()
{
    if (isOpen())
        return {};
    // SQLite would make a new empty file here; a missing ledger must show.
    if (!QFileInfo(m_localPath).isFile())
        return fail(fileOpenError(m_windowsPath,
                                  fileNotFoundText));
    QString error;
    {
        // A failed attempt leaves the connection registered, so the next one takes it up again
        // instead of adding a second under the same name.
        QSqlDatabase db = QSqlDatabase::contains(m_connection)
                              ? QSqlDatabase::database(m_connection, false)
                              : QSqlDatabase::addDatabase(kDriver, m_connection);
        // mode=rw: open for writing but never create, even if the file goes
        // away between the check above and here.
        db.setDatabaseName(QUrl::fromLocalFile(m_localPath).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?mode=rw"));
        // The URI option is what makes SQLite understand mode=rw. The busy time-out is how long a
        // statement waits for another connection's lock before it fails.
        db.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
        if (!db.open()) {
            error = errorText(db.lastError());
        } else {
            // Every commit reaches the disk before it returns.
            error = execAll(db, {QStringLiteral("PRAGMA synchronous = FULL")});
            if (error.isEmpty()) {
                QSqlQuery version(db);
                // SQLite gives 0 for a file whose user_version was never set, hence the separate
                // text for 0.
                if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
                    error = errorText(version.lastError());
                else if (const int v = version.value(0).toInt(); v != schemaVersion)
                    error = v == 0 ? QStringLiteral("The file is not a takings ledger")
                                   : QStringLiteral("The takings ledger has version %1; this "
                                                    "program reads version %2")
                                         .arg(v)
                                         .arg(schemaVersion);
            }
            // A file that opened but did not pass the check is closed again, or isOpen() would let
            // the next call use it.
            if (!error.isEmpty())
                db.close();
        }
    }
    if (!error.isEmpty())
        return fail(fileOpenError(m_windowsPath, error));
    return {};
}

void Ledger::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

LedgerResult Ledger::book(const DetailRow& row)
{
    if (LedgerResult opened = open(); !opened.ok())
        return opened;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    const QString day = cutToField(row.dateDay2, dayKeyWidth);
    QSqlQuery query(db);
    // The write lock is taken at once, so the transaction cannot fail half way
    // for want of it.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(errorText(query.lastError()));
    // The argument is formed before the lambda runs, so the failed statement's text is already
    // taken when ROLLBACK is sent on a query of its own.
    const auto rollBack = [&](const QString& error) {
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(error);
    };

    query.prepare(QStringLiteral(
        "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, KandOperation, Cost, "
        "Computer) VALUES (?, ?, ?, ?, ?, ?)"));
    query.addBindValue(day);
    query.addBindValue(cutToField(row.startOperation, startWidth));
    query.addBindValue(int(row.timeOperation));
    query.addBindValue(cutToField(row.kandOperation, kindWidth));
    query.addBindValue(nullableDouble(row.cost));
    query.addBindValue(cutToField(row.computer, computerWidth));
    if (!query.exec())
        return rollBack(errorText(query.lastError()));
    const qint64 autoId = query.lastInsertId().toLongLong();

    // The day's first booking adds its row, total still empty.
    query.prepare(
        QStringLiteral("INSERT OR IGNORE INTO SumDays (DateDay, SumDay) VALUES (?, NULL)"));
    // A day that is already there is skipped and keeps its total, which leaves out this booking
    // until recount() runs.
    query.addBindValue(day);
    if (!query.exec())
        return rollBack(errorText(query.lastError()));
    query.finish();

    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        return rollBack(errorText(commit.lastError()));
    // Sent only after the commit, so a listener that reads the ledger finds the new row.
    emit booked(day);
    return {{}, autoId};
}

// Replaces each day's total rather than adding to it, so it can be repeated. Costs of 1.5, empty
// and 2.0 give 3.5.
LedgerResult Ledger::recount()
{
    if (LedgerResult opened = open(); !opened.ok())
        return opened;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail(errorText(query.lastError()));
    // One statement over the index: each day's rows are read in the order they
    // were stored, and total() adds them as doubles, skips empty costs and
    // gives 0.0 for a day without rows. Years of history recount in a second.
    if (!query.exec(QStringLiteral(
            "UPDATE SumDays SET SumDay = (SELECT total(Cost) FROM DetailDays INDEXED BY "
            "DateDayIndex WHERE DateDay2 = SumDays.DateDay)"))) {
        const QString error = errorText(query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(error);
    }
    query.finish();
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QString error = errorText(commit.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return fail(error);
    }
    return {};
}

QList<DayRow> Ledger::days(QString* error)
{
    QList<DayRow> rows;
    // An empty list can mean no days or a failure; only error tells them apart, and it is left
    // untouched on success.
    if (LedgerResult opened = open(); !opened.ok()) {
        if (error)
            *error = opened.error;
        return rows;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    // The day keys are sorted as text, which is calendar order only if the short date format
    // starts with the year and pads its numbers.
    if (!query.exec(QStringLiteral("SELECT DateDay, SumDay FROM SumDays ORDER BY DateDay"))) {
        if (error)
            *error = errorText(query.lastError());
        return rows;
    }
    while (query.next())
        rows.append({query.value(0).toString(), optionalDouble(query.value(1))});
    return rows;
}

QList<DetailRow> Ledger::details(const QString& dayKey, QString* error)
{
    QList<DetailRow> rows;
    if (LedgerResult opened = open(); !opened.ok()) {
        if (error)
            *error = opened.error;
        return rows;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.prepare(QStringLiteral(
        "SELECT Auto, DateDay2, StartOperation, TimeOperation, KandOperation, Cost, Computer "
        "FROM DetailDays INDEXED BY DateDayIndex WHERE DateDay2 = ? ORDER BY Auto"));
    // Compared as given, so the key has to be the one stored, already cut to its width.
    query.addBindValue(dayKey);
    if (!query.exec()) {
        if (error)
            *error = errorText(query.lastError());
        return rows;
    }
    while (query.next()) {
        // The narrowing loses nothing, as the table's CHECK keeps the minutes within 16 bits.
        rows.append({query.value(0).toLongLong(), query.value(1).toString(),
                     query.value(2).toString(), qint16(query.value(3).toInt()),
                     query.value(4).toString(), optionalDouble(query.value(5)),
                     query.value(6).toString()});
    }
    return rows;
}

} // namespace quendrix
