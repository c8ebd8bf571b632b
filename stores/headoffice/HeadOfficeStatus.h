#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace quendrix {

// Whether head office has everything: the board shows it.
struct HeadOfficeStatus {
    qint64 waiting = 0;    // rows not yet sent; -1 when the ledger could not say
    QDateTime inStepUntil; // when nothing last waited; invalid if not seen yet
    QString error;         // why the last round failed, empty after a good one

    bool inStep() const { return waiting == 0 && error.isEmpty(); }
    bool operator==(const HeadOfficeStatus&) const = default;

    // One short line for the board.
    QString line() const;
    // The gist of the error for the board (libpq's last clause of its first
    // line, such as "password authentication failed for user ..."); the
    // whole error goes in the tool tip.
    QString gist() const;
};

} // namespace quendrix

Q_DECLARE_METATYPE(quendrix::HeadOfficeStatus)
