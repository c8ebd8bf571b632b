#pragma once

#include "Result.h"

#include <QString>
#include <optional>

class QSqlDatabase;

namespace quendrix {

// Where head office's PostgreSQL is, from a libpq connection URI:
// postgresql://USER@HOST:PORT/DB, or postgresql://USER@/DB?host=/run/postgresql
// for a Unix socket. A password never comes in the address (it would show on
// a command line and in the environment): libpq takes it from ~/.pgpass, or
// it comes from a file readable by its owner only (passwordFile).
struct HeadOfficeTarget {
    QString host; // a name, an address, or a socket folder
    int port = -1;
    QString user;
    QString database;
    QString options;      // the other URI parameters, "key=value;..." as QPSQL takes them
    QString passwordFile; // empty: libpq's own ~/.pgpass

    // The address is refused with a reason that never repeats it (it may
    // hold a password).
    static Result<HeadOfficeTarget> parse(const QString& uri);
    // The address uri (none when it is empty) with its password file; the
    // reason when the address is refused.
    static Result<std::optional<HeadOfficeTarget>> optional(const QString& uri,
                                                            const QString& passwordFile);

    // Adds a QPSQL connection under name, not yet open; the password read
    // from passwordFile when one is named. An error text when that file is
    // unreadable or readable by others; nothing is added then.
    QString addConnection(const QString& name) const;

    // "USER@HOST:PORT/DB" for texts: never the password.
    QString shown() const;
};

// The password in a file that only its owner may read or write: the first
// line, without its end. The reason, never the password, otherwise.
Result<QString> readOwnerOnlyPassword(const QString& path);

} // namespace quendrix
