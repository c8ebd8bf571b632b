#pragma once

#include "Result.h"

#include <QString>

class QSqlDatabase;
class QUuid;

namespace quendrix::headoffice {

// The head-office schema "quendrix": the bookings and events of every café,
// each keyed by its global id (the café's id and the row's local sequence),
// with the café's id and name on every row. Two group roles:
//   quendrix_counter  may INSERT into both tables and nothing else, so a
//                     counter can neither read nor change any café's rows;
//   quendrix_reports  may read them, for the owner's reports.
// Each counter logs in with a role of its own that is a member of
// quendrix_counter; the owner's reports with one in quendrix_reports.
// Version 2 adds quendrix.daily, the takings per café, day, kind and
// station, kept up to date by every insert of bookings. Version 3 binds
// each counter's role to the one café it sends (quendrix.counter_cafes).
// Version 4 indexes the events by café and slot (the stations running now)
// and the rollup by day (a few days of every café), for the web page.
// Version 5 adds the same rollup per month and per year (quendrix.monthly,
// quendrix.yearly), so a range of years reads a few thousand rows.
// Version 6 binds a counter's role to its café when the administrator makes
// the role (makeCounter); the rows only check the binding.
// Version 7 adds the takings per café and day (quendrix.day_totals) and a
// count of changes (quendrix.changes) that tells the web page when takings
// it keeps are out of date, and each slot's last event that starts or ends
// a block (quendrix.slot_state), so the stations running now are read
// without probing the events.
constexpr int version = 7;

// Makes or brings up to date the schema and the two roles, in one
// transaction, on a connection of a role that may create them.
Result<> apply(QSqlDatabase& db);

// Makes the login role of a counter, a member of quendrix_counter, and binds
// it to the café it will send for (or binds such a role already there), on
// an administrator's connection. Refused when the role or the café is bound
// to another, or when a role of that name is not a counter's. The role's
// password is set apart (psql's \password), so it never passes through here.
Result<> makeCounter(QSqlDatabase& db, const QString& role, const QUuid& cafe);

// The tables as the shipper and the reports name them.
inline constexpr const char* bookingsTable = "quendrix.bookings";
inline constexpr const char* eventsTable = "quendrix.events";
inline constexpr const char* dailyTable = "quendrix.daily";
inline constexpr const char* monthlyTable = "quendrix.monthly";
inline constexpr const char* yearlyTable = "quendrix.yearly";
inline constexpr const char* dayTotalsTable = "quendrix.day_totals";
inline constexpr const char* changesTable = "quendrix.changes";
inline constexpr const char* slotStateTable = "quendrix.slot_state";

} // namespace quendrix::headoffice
