/*
 * Stores takings and events in one SQLite file, over one connection with prepared statements. The
 * calls that read or write rows open the connection on demand, and m_statements being set marks it
 * as open. Writers take the lock with BEGIN IMMEDIATE, do their work and commit; a failure after
 * BEGIN rolls everything back. A booking puts the earlier events, the detail row, its outbox
 * place, the day rows and its own event into one such transaction. Day totals are not kept up by
 * bookings but rebuilt by recount. The file must exist beforehand, which is the task of
 * createLedgerDatabase.
 */
#include "Ledger.h"

#include "IoResult.h"
#include "PlatformTexts.h"
#include "SqlErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QVariant>
#include <atomic>
#include <variant>

namespace quendrix {

namespace {
const QString kDriver = QStringLiteral("QSQLITE");

QString uniqueConnectionName(const char* purpose)
{
    // Qt replaces a connection when another is added under the same name, so each name gets its
    // own number; the counter is atomic because ledgers may be made in several threads.
    static std::atomic<quint64> next{1};
    return QStringLiteral("quendrix-%1-%2").arg(QLatin1String(purpose)).arg(next++);
}

// Runs one statement on a connection and returns its first value, or the error.
std::variant<QVariant, QString> pragma(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        return sqlErrorText(query.lastError());
    // A statement that succeeds without giving a row yields a null value, which toInt reads as 0.
    return query.next() ? query.value(0) : QVariant();
}

// Write-ahead log and a full sync: a commit costs one flush of the log, and
// every commit is on the disk before it returns.
QString writeAheadWithFullSync(QSqlDatabase& db)
{
    const auto mode = pragma(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    if (const QString* error = std::get_if<QString>(&mode))
        return *error;
    // SQLite reports no error when it cannot switch modes; it answers with the mode still in
    // force, so the answer itself has to be compared. compare gives 0 on a match.
    if (std::get<QVariant>(mode).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive))
        return QStringLiteral("The write-ahead log cannot be used here (journal mode %1)")
            .arg(std::get<QVariant>(mode).toString());
    // This setting belongs to the connection and is not kept in the file, so it is made again at
    // every opening.
    const auto sync = pragma(db, QStringLiteral("PRAGMA synchronous = FULL"));
    if (const QString* error = std::get_if<QString>(&sync))
        return *error;
    return {};
}

std::optional<double> optionalDouble(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toDouble();
}

std::optional<int> optionalInt(const QVariant& value)
{
    if (value.isNull())
        return std::nullopt;
    return value.toInt();
}

QVariant nullableDouble(const std::optional<double>& value)
{
    // An empty optional is bound as a typed null, so the column gets NULL and not 0;
    // optionalDouble turns it back into nullopt when read.
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

QVariant nullableInt(const std::optional<int>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<int>());
}

QVariant nullableText(const QString& text)
{
    // Only a null string becomes NULL; an empty string that is not null is stored as empty text.
    return text.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
}
} // namespace

// The statements of a booking and of the events log, prepared once per
// opening of the connection.
struct Ledger::Statements {
    // Each query is tied to the connection here, so this object must be destroyed before the
    // connection is removed.
    explicit Statements(const QSqlDatabase& db)
        : begin(db)
        , commit(db)
        , rollback(db)
        , detail(db)
        , day(db)
        , dayDate(db)
        , event(db)
        , outboxDetail(db)
        , outboxEvent(db)
    {
    }

    QString prepare()
    {
        const std::pair<QSqlQuery*, const char*> all[] = {
            // The write lock is taken at once, so a transaction cannot fail
            // half way for want of it.
            {&begin, "BEGIN IMMEDIATE"},
            {&commit, "COMMIT"},
            {&rollback, "ROLLBACK"},
            {&detail, "INSERT INTO DetailDays (DateDay2, StartOperation, TimeOperation, "
                      "KandOperation, Cost, Computer) VALUES (?, ?, ?, ?, ?, ?)"},
            // The day's first booking adds its row, total still empty.
            {&day, "INSERT OR IGNORE INTO SumDays (DateDay, SumDay) VALUES (?, NULL)"},
            {&dayDate, "INSERT OR IGNORE INTO DayDates (DateDay, LocalDate, FirstAuto) "
                       "VALUES (?, ?, ?)"},
            {&event, "INSERT INTO Events (TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, "
                     "Note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"},
            // Each booking and event takes its place in the outbox in its own
            // transaction: nothing is stored that head office would not get.
            {&outboxDetail, "INSERT INTO Outbox (Auto) VALUES (?)"},
            {&outboxEvent, "INSERT INTO Outbox (EventId) VALUES (last_insert_rowid())"},
        };
        // SQLite compiles each statement against the tables, so a missing table or column shows
        // when the ledger is opened and not in the middle of a booking.
        for (const auto& [query, sql] : all) {
            if (!query->prepare(QString::fromLatin1(sql)))
                return sqlErrorText(query->lastError());
        }
        return {};
    }

    // Needs an open transaction: it does two inserts, and on false the caller must roll back, or
    // an event could stay without its outbox row.
    bool insertEvent(const LedgerEvent& e)
    {
        event.bindValue(0, eventTimeText(e.time));
        event.bindValue(1, nullableText(e.dayKey));
        event.bindValue(2, eventKindCode(e.kind));
        event.bindValue(3, nullableText(e.station));
        event.bindValue(4, nullableInt(e.slot));
        event.bindValue(5, nullableInt(e.minutes));
        event.bindValue(6, nullableDouble(e.cost));
        event.bindValue(7, nullableText(e.text));
        if (!event.exec()) {
            lastError = event.lastError();
            return false;
        }
        // Must follow the event's insert directly, since last_insert_rowid() gives the
        // connection's latest insert; another one in between would put a wrong id in the outbox.
        if (!outboxEvent.exec()) {
            lastError = outboxEvent.lastError();
            return false;
        }
        return true;
    }

    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery rollback;
    QSqlQuery detail;
    QSqlQuery day;
    QSqlQuery dayDate;
    QSqlQuery event;
    QSqlQuery outboxDetail;
    QSqlQuery outboxEvent;
    QSqlError lastError; // of insertEvent
};

QString cutToField(const QString& text, int width)
{
    if (text.size() <= width)
        return text;
    qsizetype cut = width;
    // width counts UTF-16 units, and a pair is never split: at width 10, a character taking units
    // 9 and 10 is dropped whole and 9 units remain.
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
    // An existing file counts as success and is not opened or checked here.
    if (QFileInfo::exists(localPath))
        return {};
    // Built under a temporary name and renamed, so a half-made ledger never
    // carries the real name. The rollback journal while it is built: a
    // write-ahead log would stay beside the temporary name.
    const QString building = localPath + QStringLiteral(".new");
    // A leftover of a run that broke off would otherwise be opened and built upon.
    QFile::remove(building);
    QString error;
    const QString connection = uniqueConnectionName("ledger-setup");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connection);
        db.setDatabaseName(building);
        if (!db.open())
            error = sqlErrorText(db.lastError());
        else if (const auto sync = pragma(db, QStringLiteral("PRAGMA synchronous = FULL"));
                 std::holds_alternative<QString>(sync))
            error = std::get<QString>(sync);
        if (error.isEmpty())
            error = ledgerschema::create(db);
        // The mode is kept in the file: every later opening finds it.
        if (error.isEmpty())
            error = writeAheadWithFullSync(db);
        // Closing the only connection makes SQLite move the write-ahead log into the file, so the
        // rename below carries the whole ledger. The block then ends db's life, because
        // removeDatabase must not meet a handle still in use.
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename does not overwrite. If another process has put a ledger there in the meantime,
    // the rename fails but the file exists, and that ledger is kept without an error.
    if (error.isEmpty() && !QFile::rename(building, localPath) && !QFileInfo::exists(localPath))
        error = QStringLiteral("Cannot create file \"%1\"").arg(localPath);
    // After a successful rename there is usually nothing left to remove; after a failure this
    // clears the half-made file and its journals.
    for (const char* tail : {"", "-wal", "-shm", "-journal"})
        QFile::remove(building + QLatin1String(tail));
    return error;
}

// Opens nothing yet. The path for error messages falls back to the member m_localPath, because the
// parameter has already been moved from.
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
    // openFile sets the statements as its last step, so a non-null pointer means that every check
    // of the opening has passed.
    return m_statements != nullptr;
}

Failure Ledger::failure(const QString& text) const
{
    return quendrix::fail(orUnknownError(text));
}

Result<> Ledger::open()
{
    if (isOpen())
        return {};
    // SQLite would make a new empty file here; a missing ledger must show.
    if (!QFileInfo(m_localPath).isFile())
        return failure(fileOpenError(m_windowsPath, fileNotFoundText));
    if (const QString error = openFile(); !error.isEmpty()) {
        // A failed opening may leave the connection registered under its name; removing it lets
        // the next call start afresh.
        close();
        return failure(fileOpenError(m_windowsPath, error));
    }
    return {};
}

QString Ledger::openFile()
{
    // The path is given as a fully encoded file URL, so a '?' or '#' in a folder name is not
    // mistaken for the start of the options.
    m_db = QSqlDatabase::addDatabase(kDriver, m_connection);
    // mode=rw: open for writing but never create, even if the file goes
    // away between the check above and here.
    m_db.setDatabaseName(QUrl::fromLocalFile(m_localPath).toString(QUrl::FullyEncoded) +
                         QStringLiteral("?mode=rw"));
    m_db.setConnectOptions(sqliteConnectOptions(m_busyTimeoutMs));
    if (!m_db.open())
        return sqlErrorText(m_db.lastError());
    // Has to come before the switch to the write-ahead log, which already changes the file's
    // header.
    if (const QString error = checkVersion(); !error.isEmpty())
        return error;
    if (const QString error = writeAheadWithFullSync(m_db); !error.isEmpty())
        return error;
    if (const QString error = ledgerschema::widenEventSlots(m_db, m_slotCount); !error.isEmpty())
        return error;
    auto statements = std::make_unique<Statements>(m_db);
    if (const QString error = statements->prepare(); !error.isEmpty())
        return error;
    m_statements = std::move(statements);
    return {};
}

// Reads the version before anything is written: a file that is no ledger, or
// a newer one, is left exactly as it is.
QString Ledger::checkVersion()
{
    const auto read = pragma(m_db, QStringLiteral("PRAGMA user_version"));
    if (const QString* error = std::get_if<QString>(&read))
        return *error;
    const int version = std::get<QVariant>(read).toInt();
    if (version == schemaVersion)
        return {};
    // SQLite gives 0 for any database whose user_version was never set, an empty file included.
    if (version == 0)
        return QStringLiteral("The file is not a takings ledger");
    if (version > schemaVersion)
        return QStringLiteral("The takings ledger has version %1, made by a newer program; this "
                              "program reads versions up to %2")
            .arg(version)
            .arg(schemaVersion);
    // What is left here is an older ledger; an empty text from the upgrade lets the opening go on.
    return ledgerschema::upgrade(m_db, m_localPath, version);
}

void Ledger::close()
{
    // Makes a second close harmless, such as the destructor's after an explicit one.
    if (!QSqlDatabase::contains(m_connection))
        return;
    // Read before the reset, which changes the answer of isOpen. A file whose opening failed gets
    // no checkpoint, so a refused file is not written to here.
    const bool wasOpen = isOpen();
    // Prepared statements must be gone before the connection closes, since SQLite cannot fully
    // close a database that still has some.
    m_statements.reset();
    if (wasOpen) {
        // Everything in the write-ahead log goes into the file itself, so the
        // file alone holds the ledger; SQLite removes the log when this is
        // the last connection.
        QSqlQuery(m_db).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    m_db.close();
    // m_db is itself a handle to the connection; it is emptied first, as removeDatabase expects
    // that no handle is left.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

Failure Ledger::rollBack(const QString& error)
{
    // Callers have read their error text before this runs, so the rollback cannot replace it. The
    // rollback's own outcome is not reported; it ends the transaction and frees the write lock for
    // the next booking.
    m_statements->rollback.exec();
    return failure(error);
}

Result<qint64> Ledger::book(const DetailRow& row, const BookingStamp& stamp,
                            const QList<LedgerEvent>& before)
{
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    Statements& s = *m_statements;
    // Cut once and used for every table, because recount joins detail rows to day rows by equal
    // key text.
    const QString day = cutToField(row.dateDay2, dayKeyWidth);
    const QDateTime at = stamp.at.isValid() ? stamp.at : QDateTime::currentDateTime();
    // No transaction exists if this fails, for instance when another connection holds the lock
    // past the timeout, so there is nothing to roll back.
    if (!s.begin.exec())
        return failure(sqlErrorText(s.begin.lastError()));
    // One event that cannot be stored undoes the whole booking; the caller still has the list and
    // can queue it again.
    for (const LedgerEvent& earlier : before) {
        if (!s.insertEvent(earlier))
            return rollBack(sqlErrorText(s.lastError));
    }

    s.detail.bindValue(0, day);
    s.detail.bindValue(1, cutToField(row.startOperation, startWidth));
    s.detail.bindValue(2, int(row.timeOperation));
    s.detail.bindValue(3, cutToField(row.kandOperation, kindWidth));
    s.detail.bindValue(4, nullableDouble(row.cost));
    s.detail.bindValue(5, cutToField(row.computer, computerWidth));
    if (!s.detail.exec())
        return rollBack(sqlErrorText(s.detail.lastError()));
    // Read before any further insert, which would change the connection's last row id. The outbox
    // and the day's FirstAuto both need the id of the detail row.
    const qint64 autoId = s.detail.lastInsertId().toLongLong();
    s.outboxDetail.bindValue(0, autoId);
    if (!s.outboxDetail.exec())
        return rollBack(sqlErrorText(s.outboxDetail.lastError()));

    // A second booking under the same key is ignored here, so an existing total stays as it was
    // until the next recount.
    s.day.bindValue(0, day);
    if (!s.day.exec())
        return rollBack(sqlErrorText(s.day.lastError()));

    // Ties the key, a text in the regional format, to an ISO date. Later bookings of the day are
    // ignored, so FirstAuto stays the id of its first one.
    s.dayDate.bindValue(0, day);
    s.dayDate.bindValue(1, at.date().toString(Qt::ISODate));
    s.dayDate.bindValue(2, autoId);
    if (!s.dayDate.exec())
        return rollBack(sqlErrorText(s.dayDate.lastError()));

    LedgerEvent event;
    // Time and day key may differ on purpose: a block opened at 23:59 and booked at 00:01 has an
    // event time after midnight but the key of the day before.
    event.time = stamp.made.isValid() ? stamp.made : at;
    event.dayKey = day;
    event.kind = EventKind::Booked;
    event.station = row.computer;
    event.slot = stamp.slot;
    event.minutes = row.timeOperation;
    event.cost = row.cost;
    event.text = row.kandOperation;
    if (!s.insertEvent(event))
        return rollBack(sqlErrorText(s.lastError));

    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail, so this
    // too is rolled back.
    if (!s.commit.exec())
        return rollBack(sqlErrorText(s.commit.lastError()));
    // Sent only after the commit, so a receiver that reads the ledger finds the new row.
    emit booked(day);
    return autoId;
}

Result<> Ledger::appendEvents(const QList<LedgerEvent>& events)
{
    // Returns before opening, so an empty list costs no transaction and cannot fail.
    if (events.isEmpty())
        return {};
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    Statements& s = *m_statements;
    if (!s.begin.exec())
        return failure(sqlErrorText(s.begin.lastError()));
    // All or nothing: if the third of five events fails, the first two are undone, and the caller
    // can send the same list again without storing duplicates.
    for (const LedgerEvent& event : events) {
        if (!s.insertEvent(event))
            return rollBack(sqlErrorText(s.lastError));
    }
    if (!s.commit.exec())
        return rollBack(sqlErrorText(s.commit.lastError()));
    return {};
}

Result<QList<LedgerEvent>> Ledger::events(const QDateTime& from, const QDateTime& to, int limit,
                                          bool* more)
{
    QList<LedgerEvent> rows;
    // Set before anything can fail, so the caller never reads a stale value after an error.
    if (more)
        *more = false;
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    query.prepare(QStringLiteral(
        "SELECT Id, TimeUtc, DayKey, Kind, Station, Slot, Minutes, Cost, Note FROM Events "
        "INDEXED BY EventsByTime WHERE TimeUtc >= ? AND TimeUtc < ? ORDER BY TimeUtc, Id "
        "LIMIT ?"));
    // The range includes from and excludes to, so two ranges that meet at one moment do not both
    // return the event at that moment.
    query.addBindValue(eventTimeText(from));
    query.addBindValue(eventTimeText(to));
    // One row beyond the limit is asked for, to learn without a count whether more exist. With a
    // limit of 100 and 100 rows collected, the 101st sets more and is not returned.
    query.addBindValue(qint64(limit) + 1);
    if (!query.exec())
        return fail(sqlErrorText(query.lastError()));
    while (query.next()) {
        if (rows.size() == limit) {
            if (more)
                *more = true;
            break;
        }
        LedgerEvent e;
        e.id = query.value(0).toLongLong();
        e.time = eventTimeFromText(query.value(1).toString());
        e.dayKey = query.value(2).toString();
        // A kind a later release added shows as its nearest meaning: none.
        const auto kind = eventKindFromCode(query.value(3).toString());
        if (!kind)
            continue;
        e.kind = *kind;
        e.station = query.value(4).toString();
        e.slot = optionalInt(query.value(5));
        e.minutes = optionalInt(query.value(6));
        e.cost = optionalDouble(query.value(7));
        e.text = query.value(8).toString();
        rows.append(std::move(e));
    }
    return rows;
}

// Rebuilds every day's total from its detail rows in one transaction: costs of 15.0, 7.5 and an
// empty one give 22.5. Days without a row in SumDays are not added.
Result<> Ledger::recount()
{
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return failure(sqlErrorText(query.lastError()));
    // One statement over the index: each day's rows are read in the order they
    // were stored, and total() adds them as doubles, skips empty costs and
    // gives 0.0 for a day without rows. Years of history recount in a second.
    if (!query.exec(QStringLiteral(
            "UPDATE SumDays SET SumDay = (SELECT total(Cost) FROM DetailDays INDEXED BY "
            "DateDayIndex WHERE DateDay2 = SumDays.DateDay)"))) {
        const QString error = sqlErrorText(query.lastError());
        // A separate query runs the rollback, and the error text has been taken by then, so the
        // caller gets the reason of the failed update.
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return failure(error);
    }
    // Resets the update, so that no statement is still active when COMMIT runs.
    query.finish();
    QSqlQuery commit(m_db);
    if (!commit.exec(QStringLiteral("COMMIT"))) {
        const QString error = sqlErrorText(commit.lastError());
        QSqlQuery(m_db).exec(QStringLiteral("ROLLBACK"));
        return failure(error);
    }
    return {};
}

// The order is that of the key text, not of the calendar: "1/10/2024" comes before "1/2/2024". A
// day not yet recounted has an empty total, which differs from 0.
Result<QList<DayRow>> Ledger::days()
{
    QList<DayRow> rows;
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("SELECT DateDay, SumDay FROM SumDays ORDER BY DateDay")))
        return fail(sqlErrorText(query.lastError()));
    while (query.next())
        rows.append({query.value(0).toString(), optionalDouble(query.value(1))});
    return rows;
}

// The key is matched exactly as given. book stores it cut to dayKeyWidth, so a longer key finds
// none of its rows. A day without rows gives an empty list, not a failure.
Result<QList<DetailRow>> Ledger::details(const QString& dayKey)
{
    QList<DetailRow> rows;
    if (Result<> opened = open(); !opened.ok())
        return fail(opened.error());
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral(
        "SELECT Auto, DateDay2, StartOperation, TimeOperation, KandOperation, Cost, Computer "
        "FROM DetailDays INDEXED BY DateDayIndex WHERE DateDay2 = ? ORDER BY Auto"));
    query.addBindValue(dayKey);
    if (!query.exec())
        return fail(sqlErrorText(query.lastError()));
    while (query.next()) {
        rows.append({query.value(0).toLongLong(), query.value(1).toString(),
                     query.value(2).toString(), qint16(query.value(3).toInt()),
                     query.value(4).toString(), optionalDouble(query.value(5)),
                     query.value(6).toString()});
    }
    return rows;
}

} // namespace quendrix
