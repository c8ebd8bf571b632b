#pragma once

#include <QString>

class QSqlDatabase;

namespace quendrix::ledgerschema {

// Version 1: the day totals and day detail tables. Version 2 adds the events
// log and the calendar day each day key stood for when it was booked.
// Version 3 adds the outbox: every booking and every event gets a local
// sequence number, which with the café's id is its id at head office.
constexpr int currentVersion = 3;

// Makes every table and index of the current version, and sets the version,
// in one transaction on an empty database. Returns an error text, empty on
// success.
QString create(QSqlDatabase& db);

// Where the upgrade keeps the file of an older version: beside it, never
// removed ("Ledger.db.v1-backup", "Ledger.db.v2-backup").
QString backupPath(const QString& localPath, int version);

// Brings the ledger db of an older version (a connection on localPath,
// outside any transaction) to the current version. A copy of the whole
// ledger goes to its backup first; then, in one transaction, the tables of
// every later version go in, each row already there gets its place in the
// outbox (so head office receives the history too), and the version is set.
// Every row stays. On failure nothing of the ledger has changed, and the text
// says why.
QString upgrade(QSqlDatabase& db, const QString& localPath, int fromVersion);

// The events log of a board of more than twelve slots: the slot column's
// check is widened to every slot a board can have (0 to 255), in one
// transaction that rebuilds the table with its rows and ids as they were.
// The version stays: a program of the same version reads the table as
// before and writes no slot the wider check refuses. Nothing happens for
// slots up to twelve or a table already widened. Returns an error text,
// empty on success.
QString widenEventSlots(QSqlDatabase& db, int slotTotal);

} // namespace quendrix::ledgerschema
