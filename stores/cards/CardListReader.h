#pragma once

#include "Paths.h"
#include "SqliteFile.h"

#include <QList>
#include <QString>

namespace quendrix {

// The fields of one card that the card list prints, as text.
struct CardListRow {
    QString autoText;
    QString kind;
    QString minutes;
    QString num;
    bool operator==(const CardListRow&) const = default;
};

// Reads the card table (never the temporary one) read-only, in Auto order.
struct CardListReader {
    struct Result {
        QList<CardListRow> rows;
        QString error; // empty when the table was read
    };
    static Result read(const DrivePaths& drive, int busyTimeoutMs = sqliteBusyTimeoutMs);
};

} // namespace quendrix
