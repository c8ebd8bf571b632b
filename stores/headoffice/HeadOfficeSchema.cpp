#include "HeadOfficeSchema.h"

#include "HeadOfficeRunning.h"
#include "SqlErrorText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QUuid>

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
    // The owner's web page reads a few days of every café (today, this
    // week): from the index alone, in date order, not row by row from the
    // table (the rows of a day lie wherever their café's batches put them).
    "DROP INDEX IF EXISTS quendrix.daily_by_date",
    "CREATE INDEX IF NOT EXISTS daily_by_date_covering ON quendrix.daily (local_date)"
    " INCLUDE (cafe_id, kind, station, blocks, minutes, amount)",
    // A head office made before the rollup gets it from the rows it holds.
    "INSERT INTO quendrix.daily SELECT cafe_id, local_date, coalesce(kind, ''),"
    " coalesce(station, ''), max(cafe_name), count(*), coalesce(sum(minutes), 0),"
    " coalesce(sum(cost), 0) FROM quendrix.bookings WHERE local_date IS NOT NULL"
    " AND NOT EXISTS (SELECT FROM quendrix.daily) GROUP BY 1, 2, 3, 4",
    // Each counter's login role sends the rows of one café, and a café is
    // sent by one role. A counter's role may insert only, so without this it
    // could add rows under another café's id, or take the global ids that
    // café has yet to send (its own would then be skipped as sent). Two
    // counters with one café id (a copied id file) are refused the same way
    // instead of dropping each other's rows. Administrators (superusers)
    // send for any café.
    "CREATE TABLE IF NOT EXISTS quendrix.counter_cafes ("
    " role name PRIMARY KEY,"
    " cafe_id uuid NOT NULL UNIQUE)",
    // Version 6: the administrator binds a role to its café when making it
    // (make_counter); the rows only check. Before, a role's first rows bound
    // it, so a counter's role could claim a café whose counter had sent
    // nothing yet. Bindings made so far are kept; a role bound to nothing
    // sends nothing until it is bound.
    // Counters call it before each batch: a row head office already holds is
    // skipped by the insert and never reaches a trigger, so without the call
    // a counter with a copied café id would see its rows skipped as sent.
    "CREATE OR REPLACE FUNCTION quendrix.claim_cafe(sent uuid) RETURNS void LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$"
    " DECLARE bound uuid; BEGIN"
    " IF (SELECT rolsuper FROM pg_roles WHERE rolname = session_user) THEN RETURN; END IF;"
    " SELECT cafe_id INTO bound FROM quendrix.counter_cafes WHERE role = session_user;"
    " IF bound IS NULL THEN"
    "  RAISE EXCEPTION 'role % is bound to no cafe: head office binds it when it makes the role"
    " (quendrix-setup head-office-counter)', session_user;"
    " END IF;"
    " IF bound <> sent THEN"
    "  RAISE EXCEPTION 'role % sends for cafe %, not for cafe %', session_user, bound, sent;"
    " END IF; END $$",
    "REVOKE ALL ON FUNCTION quendrix.claim_cafe(uuid) FROM PUBLIC",
    // Makes the counter's login role (no password: the administrator sets
    // it apart, so it never passes through here) in quendrix_counter and
    // binds it to its café; an existing counter's role is bound, once. Only
    // the schema's owner and superusers may call it. The names go into the
    // statements quoted by format(%I), never as text.
    "CREATE OR REPLACE FUNCTION quendrix.make_counter(counter name, cafe uuid) RETURNS void "
    "LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$"
    " DECLARE bound uuid; holder name; BEGIN"
    " SELECT role INTO holder FROM quendrix.counter_cafes WHERE cafe_id = cafe;"
    " IF holder IS NOT NULL AND holder <> counter THEN"
    "  RAISE EXCEPTION 'cafe % is sent by role %, not by role %', cafe, holder, counter;"
    " END IF;"
    " SELECT cafe_id INTO bound FROM quendrix.counter_cafes WHERE role = counter;"
    " IF bound IS NOT NULL AND bound <> cafe THEN"
    "  RAISE EXCEPTION 'role % sends for cafe %, not for cafe %', counter, bound, cafe;"
    " END IF;"
    " IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = counter) THEN"
    "  EXECUTE format('CREATE ROLE %I LOGIN IN ROLE quendrix_counter', counter);"
    " ELSIF NOT pg_has_role(counter, 'quendrix_counter', 'MEMBER') THEN"
    "  RAISE EXCEPTION 'role % is there and is not a counter''s (quendrix_counter)', counter;"
    " END IF;"
    " INSERT INTO quendrix.counter_cafes VALUES (counter, cafe) ON CONFLICT DO NOTHING;"
    " END $$",
    "REVOKE ALL ON FUNCTION quendrix.make_counter(name, uuid) FROM PUBLIC",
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
    "DROP INDEX IF EXISTS quendrix.monthly_by_day",
    "DROP INDEX IF EXISTS quendrix.yearly_by_day",
    "CREATE INDEX IF NOT EXISTS monthly_by_day_covering ON quendrix.monthly (first_day)"
    " INCLUDE (cafe_id, kind, station, blocks, minutes, amount)",
    "CREATE INDEX IF NOT EXISTS yearly_by_day_covering ON quendrix.yearly (first_day)"
    " INCLUDE (cafe_id, kind, station, blocks, minutes, amount)",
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

    // The takings per café and day, without kind and station: a month's
    // bars and its cafés read tens of rows, not thousands. Kept by the same
    // inserts, filled from the daily rollup once, as the monthly one.
    "CREATE TABLE IF NOT EXISTS quendrix.day_totals ("
    " cafe_id uuid NOT NULL,"
    " local_date date NOT NULL,"
    " cafe_name text NOT NULL,"
    " blocks bigint NOT NULL,"
    " minutes bigint NOT NULL,"
    " amount double precision NOT NULL,"
    " PRIMARY KEY (cafe_id, local_date))",
    "CREATE INDEX IF NOT EXISTS day_totals_by_date ON quendrix.day_totals (local_date)"
    " INCLUDE (cafe_id, blocks, minutes, amount)",
    // A count per café that every insert of its bookings raises, in the
    // insert's own transaction; the row of the nil id counts any other
    // change to the rollups (an administrator's). Their sum read in the
    // same statement as the takings tells the web page whether takings it
    // keeps are still those a fresh read would give.
    "CREATE TABLE IF NOT EXISTS quendrix.changes ("
    " cafe_id uuid PRIMARY KEY,"
    " count bigint NOT NULL)",
    "CREATE OR REPLACE FUNCTION quendrix.add_to_day_totals() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " INSERT INTO quendrix.day_totals AS d SELECT cafe_id, local_date, max(cafe_name), count(*),"
    "  coalesce(sum(minutes), 0), coalesce(sum(cost), 0) FROM added"
    "  WHERE local_date IS NOT NULL GROUP BY 1, 2"
    " ON CONFLICT (cafe_id, local_date) DO UPDATE SET"
    "  cafe_name = excluded.cafe_name, blocks = d.blocks + excluded.blocks,"
    "  minutes = d.minutes + excluded.minutes, amount = d.amount + excluded.amount;"
    // Ordered, so two batches of one café take the row in one order.
    " INSERT INTO quendrix.changes AS c SELECT DISTINCT cafe_id, 1 FROM added ORDER BY 1"
    " ON CONFLICT (cafe_id) DO UPDATE SET count = c.count + 1;"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.add_to_day_totals() FROM PUBLIC",
    // A change made to a rollup by hand (not by the bookings' trigger,
    // which counts its own): an administrator's delete, a fill.
    "CREATE OR REPLACE FUNCTION quendrix.note_rollup_change() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " IF pg_trigger_depth() = 1 THEN"
    "  INSERT INTO quendrix.changes AS c VALUES ('00000000-0000-0000-0000-000000000000', 1)"
    "  ON CONFLICT (cafe_id) DO UPDATE SET count = c.count + 1;"
    " END IF;"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.note_rollup_change() FROM PUBLIC",
    "DO $$ DECLARE t text; BEGIN"
    " FOREACH t IN ARRAY ARRAY['daily', 'day_totals', 'monthly', 'yearly'] LOOP"
    "  EXECUTE format('DROP TRIGGER IF EXISTS rollup_changed ON quendrix.%I', t);"
    "  EXECUTE format('CREATE TRIGGER rollup_changed AFTER INSERT OR UPDATE OR DELETE OR"
    " TRUNCATE ON quendrix.%I FOR EACH STATEMENT EXECUTE FUNCTION"
    " quendrix.note_rollup_change()', t);"
    " END LOOP; END $$",
    // The trigger first, as for the monthly rollup: the fill reads exactly
    // the rows it will not see.
    "DROP TRIGGER IF EXISTS bookings_into_day_totals ON quendrix.bookings",
    "CREATE TRIGGER bookings_into_day_totals AFTER INSERT ON quendrix.bookings REFERENCING NEW "
    "TABLE AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.add_to_day_totals()",
    "INSERT INTO quendrix.day_totals SELECT cafe_id, local_date, max(cafe_name), sum(blocks),"
    " sum(minutes), sum(amount) FROM quendrix.daily"
    " WHERE NOT EXISTS (SELECT FROM quendrix.day_totals) GROUP BY 1, 2",
    "GRANT SELECT ON quendrix.day_totals, quendrix.changes TO quendrix_reports",

    // Each slot's last event of the kinds that start or end a block (%1),
    // kept by the events' inserts: which stations run now is a read of a
    // row per slot, not a probe of the events per slot. An event that
    // arrives late (older than the one kept) changes nothing.
    "CREATE TABLE IF NOT EXISTS quendrix.slot_state ("
    " cafe_id uuid NOT NULL,"
    " slot integer NOT NULL,"
    " seq bigint NOT NULL,"
    " time_utc timestamptz NOT NULL,"
    " kind text NOT NULL,"
    " cafe_name text NOT NULL,"
    " station text,"
    " minutes integer,"
    " PRIMARY KEY (cafe_id, slot))",
    "CREATE OR REPLACE FUNCTION quendrix.add_to_slot_state() RETURNS trigger LANGUAGE plpgsql "
    "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$ BEGIN"
    " INSERT INTO quendrix.slot_state AS s SELECT DISTINCT ON (cafe_id, slot) cafe_id, slot, seq,"
    "  time_utc, kind, cafe_name, station, minutes FROM added"
    "  WHERE slot IS NOT NULL AND kind IN (%1) ORDER BY cafe_id, slot, time_utc DESC, seq DESC"
    " ON CONFLICT (cafe_id, slot) DO UPDATE SET seq = excluded.seq,"
    "  time_utc = excluded.time_utc, kind = excluded.kind, cafe_name = excluded.cafe_name,"
    "  station = excluded.station, minutes = excluded.minutes"
    "  WHERE (excluded.time_utc, excluded.seq) > (s.time_utc, s.seq);"
    " RETURN NULL; END $$",
    "REVOKE ALL ON FUNCTION quendrix.add_to_slot_state() FROM PUBLIC",
    "DROP TRIGGER IF EXISTS events_into_slot_state ON quendrix.events",
    "CREATE TRIGGER events_into_slot_state AFTER INSERT ON quendrix.events REFERENCING NEW TABLE "
    "AS added FOR EACH STATEMENT EXECUTE FUNCTION quendrix.add_to_slot_state()",
    // Filled once from the events there, a probe per café and slot.
    "INSERT INTO quendrix.slot_state WITH RECURSIVE c(id) AS ((SELECT cafe_id FROM"
    " quendrix.events ORDER BY 1 LIMIT 1) UNION ALL SELECT (SELECT cafe_id FROM quendrix.events"
    " WHERE cafe_id > c.id ORDER BY 1 LIMIT 1) FROM c WHERE c.id IS NOT NULL)"
    " SELECT c.id, s.slot, e.seq, e.time_utc, e.kind, e.cafe_name, e.station, e.minutes FROM c"
    " CROSS JOIN LATERAL generate_series(0, (SELECT coalesce(max(slot), 0) FROM quendrix.events"
    " WHERE cafe_id = c.id)) AS s(slot) CROSS JOIN LATERAL (SELECT seq, time_utc, kind,"
    " cafe_name, station, minutes FROM quendrix.events WHERE cafe_id = c.id AND slot = s.slot"
    " AND kind IN (%1) ORDER BY time_utc DESC, seq DESC LIMIT 1) AS e"
    " WHERE c.id IS NOT NULL AND NOT EXISTS (SELECT FROM quendrix.slot_state)",
    "GRANT SELECT ON quendrix.slot_state TO quendrix_reports",
};

// The kinds of event that start or end a slot's block, as SQL text.
QString slotKindsSql()
{
    QStringList codes;
    for (const EventKind kind : slotEventKinds())
        codes << u'\'' + eventKindCode(kind) + u'\'';
    return codes.join(QStringLiteral(", "));
}
} // namespace

Result<> apply(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail(sqlErrorText(query.lastError()));
    // A statement with %1 takes the slot kinds' codes there.
    const QString kinds = slotKindsSql();
    for (const char* statement : kStatements) {
        QString sql = QString::fromLatin1(statement);
        if (sql.contains(QLatin1String("%1")))
            sql = sql.arg(kinds);
        if (!query.exec(sql)) {
            const QString error = sqlErrorText(query.lastError());
            query.exec(QStringLiteral("ROLLBACK"));
            return fail(error);
        }
    }
    if (!query.exec(
            QStringLiteral("INSERT INTO quendrix.schema_version VALUES (%1)").arg(version)) ||
        !query.exec(QStringLiteral("COMMIT"))) {
        const QString error = sqlErrorText(query.lastError());
        query.exec(QStringLiteral("ROLLBACK"));
        return fail(error);
    }
    return {};
}

Result<> makeCounter(QSqlDatabase& db, const QString& role, const QUuid& cafe)
{
    if (role.isEmpty() || cafe.isNull())
        return fail(QStringLiteral("A counter's role needs a name and a café id"));
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT quendrix.make_counter(?, ?::uuid)"));
    query.addBindValue(role);
    query.addBindValue(cafe.toString(QUuid::WithoutBraces));
    if (!query.exec())
        return fail(sqlErrorText(query.lastError()));
    return {};
}

} // namespace quendrix::headoffice
