#pragma once

#include <QString>

class QSqlDatabase;

namespace quendrix::ledgerschema {

// Version 1: the day totals and day detail tables. Version 2 adds the events
// log and the calendar day each day key stood for when it was booked.
constexpr int currentVersion = 2;

// Makes every table and index of the current version, and sets the version,
// in one transaction on an empty database. Returns an error text, empty on
// success.
QString create(QSqlDatabase& db);

// Where the upgrade keeps the version 1 file: beside it, never removed.
QString version1BackupPath(const QString& localPath);

// Brings the version 1 ledger db (a connection on localPath, outside any
// transaction) to the current version: under an exclusive lock, the file is
// first copied to its backup, then the new tables go in with the version, in
// one transaction. Every row stays. On failure nothing of the ledger has
// changed, and the text says why.
QString upgradeFromVersion1(QSqlDatabase& db, const QString& localPath);

} // namespace quendrix::ledgerschema
