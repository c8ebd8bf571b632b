#include "CardDatabase.h"

#include "IoResult.h"
#include "PlatformTexts.h"
#include "SqliteFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <atomic>

namespace quendrix {

namespace {
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("quendrix-cards-%1").arg(++counter);
}

// The eight fields in the order of the grid and the report. Every field but
// Auto may be empty; the widths and the 16-bit ranges are the table's own.
const char* const createTableSql = "CREATE TABLE Card ("
                                   " Auto INTEGER PRIMARY KEY AUTOINCREMENT,"
                                   " Num TEXT UNIQUE CHECK (length(Num) <= 20),"
                                   " Time1 INTEGER CHECK (Time1 BETWEEN -32768 AND 32767),"
                                   " Used TEXT CHECK (length(Used) <= 15),"
                                   " ReminTime INTEGER CHECK (ReminTime BETWEEN -32768 AND 32767),"
                                   " Cost REAL,"
                                   " UseFirstTime TEXT CHECK (length(UseFirstTime) <= 20),"
                                   " Kind TEXT CHECK (length(Kind) <= 10))";

// One row per card a station is using now, written in the same transaction
// as the card's own change, so a card is never "in use" without the station
// that holds it, nor held without being "in use". Opened says the station
// confirmed the opening; FirstUse that this use set UseFirstTime.
const char* const createSessionsSql = "CREATE TABLE CardSessions ("
                                      " Auto INTEGER PRIMARY KEY REFERENCES Card(Auto),"
                                      " Station TEXT NOT NULL,"
                                      " Slot INTEGER NOT NULL,"
                                      " Since TEXT NOT NULL,"
                                      " Opened INTEGER NOT NULL DEFAULT 0,"
                                      " FirstUse INTEGER NOT NULL DEFAULT 0,"
                                      " Request TEXT NOT NULL DEFAULT '')";

// What the reports sum, written in the transaction of the change itself so
// it stays true through any stop of the counter: the local day each card was
// made, and each use that ended (its station, kind, the local day it ended
// and the minutes it took off the card).
const char* const createMadeSql = "CREATE TABLE IF NOT EXISTS CardMade ("
                                  " Auto INTEGER PRIMARY KEY REFERENCES Card(Auto),"
                                  " Day TEXT NOT NULL)";
const char* const createUsesSql = "CREATE TABLE IF NOT EXISTS CardUses ("
                                  " Id INTEGER PRIMARY KEY AUTOINCREMENT,"
                                  " Auto INTEGER NOT NULL REFERENCES Card(Auto),"
                                  " Station TEXT NOT NULL,"
                                  " Slot INTEGER NOT NULL,"
                                  " Kind TEXT,"
                                  " Since TEXT NOT NULL,"
                                  " EndedUtc TEXT NOT NULL,"
                                  " Day TEXT NOT NULL,"
                                  " Minutes INTEGER NOT NULL)";

QString exec(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return q.lastError().databaseText();
    return {};
}

// An older layout gets what it lacks, in one transaction: layout 1 the
// sessions table, layout 2 the request of a session and the two histories.
QString upgrade(QSqlDatabase& db, int version)
{
    QStringList steps{QStringLiteral("BEGIN IMMEDIATE")};
    if (version == 1)
        steps << QString::fromLatin1(createSessionsSql);
    else
        steps << QStringLiteral("ALTER TABLE CardSessions ADD COLUMN Request TEXT NOT NULL "
                                "DEFAULT ''");
    steps << QString::fromLatin1(createMadeSql) << QString::fromLatin1(createUsesSql)
          << QStringLiteral("PRAGMA user_version=%1").arg(CardDatabase::schemaVersion)
          << QStringLiteral("COMMIT");
    for (const QString& sql : std::as_const(steps)) {
        if (QString err = exec(db, sql); !err.isEmpty()) {
            exec(db, QStringLiteral("ROLLBACK"));
            return err;
        }
    }
    return {};
}

QString applyPragmas(QSqlDatabase& db, CardDatabase::Mode mode)
{
    if (mode == CardDatabase::Mode::ReadOnly)
        return {};
    // Every committed card must be on the disk before the next one starts.
    // With the write-ahead log a commit costs one flush of the log, not of
    // a journal and the table both.
    if (QString err = exec(db, QStringLiteral("PRAGMA journal_mode=WAL")); !err.isEmpty())
        return err;
    return exec(db, QStringLiteral("PRAGMA synchronous=FULL"));
}
} // namespace

QString CardDatabase::windowsFile(Which which)
{
    return which == Which::Cards ? win::cardDataFolder + QStringLiteral("\\Card.db")
                                 : win::tempCardDataFolder + QStringLiteral("\\Card1.db");
}

QString CardDatabase::localFile(const DrivePaths& drive, Which which)
{
    return drive.toLocal(windowsFile(which));
}

QString CardDatabase::create(const QString& localFile)
{
    if (QFileInfo::exists(localFile))
        return {};
    if (!QDir().mkpath(QFileInfo(localFile).absolutePath()))
        return cannotCreateFolderText.arg(QFileInfo(localFile).absolutePath());
    const QString name = nextConnectionName();
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(localFile);
        if (!db.open()) {
            error = db.lastError().databaseText();
        } else {
            // One transaction, so a file is either a whole card table or none.
            for (const QString& sql :
                 {QStringLiteral("PRAGMA synchronous=FULL"), QStringLiteral("BEGIN"),
                  QString::fromLatin1(createTableSql), QString::fromLatin1(createSessionsSql),
                  QString::fromLatin1(createMadeSql), QString::fromLatin1(createUsesSql),
                  QStringLiteral("PRAGMA user_version=%1").arg(schemaVersion),
                  QStringLiteral("COMMIT")}) {
                error = exec(db, sql);
                if (!error.isEmpty())
                    break;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!error.isEmpty())
        QFile::remove(localFile);
    return error;
}

QString CardDatabase::createBoth(const DrivePaths& drive)
{
    for (Which which : {Which::Cards, Which::TempCards}) {
        if (QString err = create(localFile(drive, which)); !err.isEmpty())
            return err;
    }
    return {};
}

CardDatabase::~CardDatabase()
{
    close();
}

QString CardDatabase::open(const DrivePaths& drive, Which which, Mode mode, int busyTimeoutMs)
{
    close();
    const QString path = localFile(drive, which);
    m_connectionName = nextConnectionName();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // Never create: a file that is missing, or goes away while it is opened,
    // is an error, not a new empty table.
    const QString openMode = mode == Mode::ReadOnly ? QStringLiteral("ro") : QStringLiteral("rw");
    m_db.setDatabaseName(QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) +
                         QStringLiteral("?mode=") + openMode);
    QString options = sqliteConnectOptions(busyTimeoutMs);
    if (mode == Mode::ReadOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    m_db.setConnectOptions(options);
    QString error;
    if (!m_db.open()) {
        error = fileOpenError(windowsFile(which), QFileInfo::exists(path)
                                                      ? m_db.lastError().databaseText()
                                                      : fileNotFoundText);
    } else if (error = applyPragmas(m_db, mode); error.isEmpty()) {
        QSqlQuery q(m_db);
        const bool versionRead = q.exec(QStringLiteral("PRAGMA user_version")) && q.next();
        const int version = versionRead ? q.value(0).toInt() : 0;
        q.finish();
        if (!versionRead)
            error = fileOpenError(windowsFile(which), q.lastError().databaseText());
        else if (version >= 1 && version < schemaVersion && mode == Mode::ReadWrite)
            error = upgrade(m_db, version);
        else if (version < 1 || version > schemaVersion)
            error = QStringLiteral("\"%1\" is not a card table of this program (layout %2)")
                        .arg(windowsFile(which))
                        .arg(version);
    }
    if (!error.isEmpty())
        close();
    return error;
}

void CardDatabase::close()
{
    if (m_connectionName.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

} // namespace quendrix
