#include "HeadOfficeSchema.h"

#include "SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace quendrix::headoffice {

namespace {
const char* const kStatements[] = {
    "CREATE SCHEMA IF NOT EXISTS quendrix",
    "CREATE TABLE IF NOT EXISTS quendrix.bookings ("
    " cafe_id uuid NOT NULL,"
    " seq bigint NOT NULL,"
    " cafe_name text NOT NULL,"
    " day_key text,"
    " local_date date,"
    " start_time text,"
    " minutes integer,"
    " kind text,"
    " cost double precision,"
    " station text,"
    " PRIMARY KEY (cafe_id, seq))",
    "CREATE INDEX IF NOT EXISTS bookings_by_date ON quendrix.bookings (local_date, cafe_id)",
    "CREATE TABLE IF NOT EXISTS quendrix.events ("
    " cafe_id uuid NOT NULL,"
    " seq bigint NOT NULL,"
    " cafe_name text NOT NULL,"
    " time_utc timestamptz NOT NULL,"
    " day_key text,"
    " kind text NOT NULL,"
    " station text,"
    " slot integer,"
    " minutes integer,"
    " cost double precision,"
    " note text,"
    " PRIMARY KEY (cafe_id, seq))",
    "CREATE INDEX IF NOT EXISTS events_by_time ON quendrix.events (time_utc)",
    "CREATE TABLE IF NOT EXISTS quendrix.schema_version (version integer NOT NULL)",
    "DELETE FROM quendrix.schema_version",
    // Roles are cluster-wide and have no IF NOT EXISTS.
    "DO $$ BEGIN"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'quendrix_counter') THEN"
    "  CREATE ROLE quendrix_counter NOLOGIN; END IF;"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'quendrix_reports') THEN"
    "  CREATE ROLE quendrix_reports NOLOGIN; END IF;"
    " END $$",
    "REVOKE ALL ON ALL TABLES IN SCHEMA quendrix FROM PUBLIC, quendrix_counter, quendrix_reports",
    "GRANT USAGE ON SCHEMA quendrix TO quendrix_counter, quendrix_reports",
    "GRANT INSERT ON quendrix.bookings, quendrix.events TO quendrix_counter",
    "GRANT SELECT ON quendrix.bookings, quendrix.events, quendrix.schema_version TO "
    "quendrix_reports",
};
} // namespace

QString apply(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return sqlErrorText(query.lastError());
    for (const char* statement : kStatements) {
        if (!query.exec(QString::fromLatin1(statement))) {
            const QString error = sqlErrorText(query.lastError());
            query.exec(QStringLiteral("ROLLBACK"));
            return error;
        }
    }
    if (!query.exec(
            QStringLiteral("INSERT INTO quendrix.schema_version VALUES (%1)").arg(version)) ||
        !query.exec(QStringLiteral("COMMIT"))) {
        const QString error = sqlErrorText(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return error;
    }
    return {};
}

} // namespace quendrix::headoffice
