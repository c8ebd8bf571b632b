#pragma once

#include "Result.h"

#include <QString>
#include <QUuid>

namespace quendrix {

// Who this counter is among the owner's cafés: an id made once and never
// changed, so every row it sends stays apart from other cafés' rows, and a
// name the owner chose for the reports. Kept in a small text file beside the
// ledger ("id=" and "name=" lines, UTF-8), so a copied ledger and its café
// travel together.
struct CafeIdentity {
    QUuid id;
    QString name;

    // The file beside the ledger file ledgerLocalPath.
    static QString pathBeside(const QString& ledgerLocalPath);

    // Reads the file; fails when it is missing or has no valid id.
    static Result<CafeIdentity> load(const QString& path);
    // Reads the file, or makes it with a new id when there is none. A
    // non-empty name replaces the stored one; the id is never replaced. Fails
    // when the file cannot be read or written.
    static Result<CafeIdentity> ensure(const QString& path, const QString& name = {});
};

} // namespace quendrix
