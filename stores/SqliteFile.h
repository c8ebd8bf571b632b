#pragma once

#include <QString>

namespace quendrix {

// How long a statement waits for another connection or program that holds an
// SQLite file's write lock, before it fails with "database is locked": long
// enough for a booking or a batch of marks, short enough that a stuck program
// shows as an error instead of a frozen window.
inline constexpr int sqliteBusyTimeoutMs = 2000;

// The QSQLITE connect options of a file opened by its URI (so "?mode=rw" can
// forbid making it) with that wait.
inline QString sqliteConnectOptions(int busyTimeoutMs = sqliteBusyTimeoutMs)
{
    return QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(busyTimeoutMs);
}

} // namespace quendrix
