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
    // The takings per café, day, kind and station, kept by the bookings'
    // own inserts, so a report over ten years of many cafés reads thousands
    // of rows, not millions. The trigger sees only the rows an insert really
    // added (a row sent twice is skipped before it), so a sum is never
    // doubled; it runs with its owner's rights, as counters may not read.
    "CREATE TABLE IF NOT EXISTS quendrix.daily ("
    " cafe_id uuid NOT NULL,"
    " local_date date NOT NULL,"
    " kind text NOT NULL,"
    " station text NOT NULL,"
    " cafe_name text NOT NULL,"
    " blocks bigint NOT NULL,"
    " minutes bigint NOT NULL,"
    " amount double precision NOT NULL,"
    " PRIMARY KEY (cafe_id, local_date, kind, station))",
    "CREATE OR REPLACE FUNCTION quendrix.add_to_daily() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " INSERT INTO quendrix.daily AS d SELECT cafe_id, local_date, coalesce(kind, ''),"
    "  coalesce(station, ''), max(cafe_name), count(*), coalesce(sum(minutes), 0),"
    "  coalesce(sum(cost), 0) FROM added WHERE local_date IS NOT NULL GROUP BY 1, 2, 3, 4"
    " ON CONFLICT (cafe_id, local_date, kind, station) DO UPDATE SET"
    "  cafe_name = excluded.cafe_name, blocks = d.blocks + excluded.blocks,"
    "  minutes = d.minutes + excluded.minutes, amount = d.amount + excluded.amount;"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.add_to_daily() FROM PUBLIC",
    "DROP TRIGGER IF EXISTS bookings_into_daily ON quendrix.bookings",
    "CREATE TRIGGER bookings_into_daily AFTER INSERT ON quendrix.bookings REFERENCING NEW TABLE "
    "AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.add_to_daily()",
    // A head office made before the rollup gets it from the rows it holds.
    "INSERT INTO quendrix.daily SELECT cafe_id, local_date, coalesce(kind, ''),"
    " coalesce(station, ''), max(cafe_name), count(*), coalesce(sum(minutes), 0),"
    " coalesce(sum(cost), 0) FROM quendrix.bookings WHERE local_date IS NOT NULL"
    " AND NOT EXISTS (SELECT FROM quendrix.daily) GROUP BY 1, 2, 3, 4",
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
    "GRANT SELECT ON quendrix.bookings, quendrix.events, quendrix.daily, "
    "quendrix.schema_version TO quendrix_reports",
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
