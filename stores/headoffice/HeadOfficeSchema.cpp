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
    // A slot's last events: which stations are running now, read for every
    // café's twelve slots without walking weeks of events.
    "CREATE INDEX IF NOT EXISTS events_by_slot ON quendrix.events (cafe_id, slot, time_utc, seq)",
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
    // The owner's web page reads a few days of every café (today, this week).
    "CREATE INDEX IF NOT EXISTS daily_by_date ON quendrix.daily (local_date)",
    // A head office made before the rollup gets it from the rows it holds.
    "INSERT INTO quendrix.daily SELECT cafe_id, local_date, coalesce(kind, ''),"
    " coalesce(station, ''), max(cafe_name), count(*), coalesce(sum(minutes), 0),"
    " coalesce(sum(cost), 0) FROM quendrix.bookings WHERE local_date IS NOT NULL"
    " AND NOT EXISTS (SELECT FROM quendrix.daily) GROUP BY 1, 2, 3, 4",
    // Each counter's login role sends the rows of one café: its first rows
    // bind it to their café, and a café to it. A counter's role may insert
    // only, so without this it could add rows under another café's id, or
    // take the global ids that café has yet to send (its own would then be
    // skipped as sent). Two counters with one café id (a copied id file)
    // are refused the same way instead of dropping each other's rows.
    // Administrators (superusers) send for any café.
    "CREATE TABLE IF NOT EXISTS quendrix.counter_cafes ("
    " role name PRIMARY KEY,"
    " cafe_id uuid NOT NULL UNIQUE)",
    // Binds the login role to the café it sends for, or refuses. Counters
    // call it before each batch: a row head office already holds is skipped
    // by the insert and never reaches a trigger, so without the call a
    // counter with a copied café id would see its rows skipped as sent.
    "CREATE OR REPLACE FUNCTION quendrix.claim_cafe(sent uuid) RETURNS void LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$"
    " DECLARE bound uuid; holder name; BEGIN"
    " IF (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN RETURN; END IF;"
    " SELECT role INTO holder FROM quendrix.counter_cafes WHERE cafe_id = sent;"
    " IF holder IS NOT NULL AND holder <> session_user THEN"
    "  RAISE EXCEPTION 'cafe % is sent by role %, not by role %', sent, holder, session_user;"
    " END IF;"
    " INSERT INTO quendrix.counter_cafes VALUES (session_user, sent) ON CONFLICT (role) DO NOTHING;"
    " SELECT cafe_id INTO bound FROM quendrix.counter_cafes WHERE role = session_user;"
    " IF bound <> sent THEN"
    "  RAISE EXCEPTION 'role % sends for cafe %, not for cafe %', session_user, bound, sent;"
    " END IF; END $$",
    "REVOKE ALL ON FUNCTION quendrix.claim_cafe(uuid) FROM PUBLIC",
    // And whatever a role inserts is checked the same way, called or not.
    "CREATE OR REPLACE FUNCTION quendrix.check_sender() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$"
    " DECLARE sent uuid; BEGIN"
    " SELECT cafe_id INTO sent FROM added LIMIT 1;"
    " IF sent IS NULL THEN RETURN NULL; END IF;"
    " IF EXISTS (SELECT FROM added WHERE cafe_id <> sent)"
    "  AND NOT (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN"
    "  RAISE EXCEPTION 'role % sends the rows of several cafes at once', session_user; END IF;"
    " PERFORM quendrix.claim_cafe(sent);"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.check_sender() FROM PUBLIC",
    "DROP TRIGGER IF EXISTS bookings_sender ON quendrix.bookings",
    "CREATE TRIGGER bookings_sender AFTER INSERT ON quendrix.bookings REFERENCING NEW TABLE "
    "AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.check_sender()",
    "DROP TRIGGER IF EXISTS events_sender ON quendrix.events",
    "CREATE TRIGGER events_sender AFTER INSERT ON quendrix.events REFERENCING NEW TABLE "
    "AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.check_sender()",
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
    "GRANT EXECUTE ON FUNCTION quendrix.claim_cafe(uuid) TO quendrix_counter",
    "GRANT SELECT ON quendrix.bookings, quendrix.events, quendrix.daily, "
    "quendrix.counter_cafes, quendrix.schema_version TO quendrix_reports",

    // The takings per café, month or year, kind and station, kept by the
    // same inserts as the daily rollup: a range of years reads a few
    // thousand rows, not every day of it. A step of its own, after the
    // grants above (which would revoke its grant).
    "CREATE TABLE IF NOT EXISTS quendrix.monthly ("
    " cafe_id uuid NOT NULL,"
    " first_day date NOT NULL,"
    " kind text NOT NULL,"
    " station text NOT NULL,"
    " cafe_name text NOT NULL,"
    " blocks bigint NOT NULL,"
    " minutes bigint NOT NULL,"
    " amount double precision NOT NULL,"
    " PRIMARY KEY (cafe_id, first_day, kind, station))",
    "CREATE TABLE IF NOT EXISTS quendrix.yearly (LIKE quendrix.monthly INCLUDING ALL)",
    "CREATE INDEX IF NOT EXISTS monthly_by_day ON quendrix.monthly (first_day)",
    "CREATE INDEX IF NOT EXISTS yearly_by_day ON quendrix.yearly (first_day)",
    "CREATE OR REPLACE FUNCTION quendrix.add_to_periods() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " INSERT INTO quendrix.monthly AS d SELECT cafe_id, date_trunc('month', local_date)::date,"
    "  coalesce(kind, ''), coalesce(station, ''), max(cafe_name), count(*),"
    "  coalesce(sum(minutes), 0), coalesce(sum(cost), 0) FROM added"
    "  WHERE local_date IS NOT NULL GROUP BY 1, 2, 3, 4"
    " ON CONFLICT (cafe_id, first_day, kind, station) DO UPDATE SET"
    "  cafe_name = excluded.cafe_name, blocks = d.blocks + excluded.blocks,"
    "  minutes = d.minutes + excluded.minutes, amount = d.amount + excluded.amount;"
    " INSERT INTO quendrix.yearly AS d SELECT cafe_id, date_trunc('year', local_date)::date,"
    "  coalesce(kind, ''), coalesce(station, ''), max(cafe_name), count(*),"
    "  coalesce(sum(minutes), 0), coalesce(sum(cost), 0) FROM added"
    "  WHERE local_date IS NOT NULL GROUP BY 1, 2, 3, 4"
    " ON CONFLICT (cafe_id, first_day, kind, station) DO UPDATE SET"
    "  cafe_name = excluded.cafe_name, blocks = d.blocks + excluded.blocks,"
    "  minutes = d.minutes + excluded.minutes, amount = d.amount + excluded.amount;"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.add_to_periods() FROM PUBLIC",
    // The trigger first: it locks out inserts until this commits, so the
    // rows the fill below reads are exactly those the trigger will not see.
    "DROP TRIGGER IF EXISTS bookings_into_periods ON quendrix.bookings",
    "CREATE TRIGGER bookings_into_periods AFTER INSERT ON quendrix.bookings REFERENCING NEW "
    "TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.add_to_periods()",
    "INSERT INTO quendrix.monthly SELECT cafe_id, date_trunc('month', local_date)::date, kind,"
    " station, max(cafe_name), sum(blocks), sum(minutes), sum(amount) FROM quendrix.daily"
    " WHERE NOT EXISTS (SELECT FROM quendrix.monthly) GROUP BY 1, 2, 3, 4",
    "INSERT INTO quendrix.yearly SELECT cafe_id, date_trunc('year', first_day)::date, kind,"
    " station, max(cafe_name), sum(blocks), sum(minutes), sum(amount) FROM quendrix.monthly"
    " WHERE NOT EXISTS (SELECT FROM quendrix.yearly) GROUP BY 1, 2, 3, 4",
    "GRANT SELECT ON quendrix.monthly, quendrix.yearly TO quendrix_reports",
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
