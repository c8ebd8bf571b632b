#pragma once

#include <QSqlError>
#include <QString>

namespace quendrix {

// A failure as the operator reads it: its own text, or a name for a failure
// that came without one. Every query of the ledger reports through these.
inline QString orUnknownError(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("Unknown database error") : trimmed;
}

inline QString sqlErrorText(const QSqlError& error)
{
    return orUnknownError(error.text());
}

} // namespace quendrix
