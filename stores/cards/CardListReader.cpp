/*
 * Loads the card table as text rows through a read-only connection that lasts only for the call. A
 * failure to open, to query or to step through the rows comes back as the error text with no rows.
 */
#include "CardListReader.h"

#include "CardDatabase.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quendrix {

CardListReader::Result CardListReader::read(const DrivePaths& drive, int busyTimeoutMs)
{
    CardDatabase db;
    Result result;
    result.error =
        db.open(drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadOnly, busyTimeoutMs);
    if (!result.error.isEmpty())
        return result;
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT Auto, Kind, Time1, Num FROM Card ORDER BY Auto"))) {
        result.error = q.lastError().databaseText();
        return result;
    }
    while (q.next()) {
        result.rows.append({q.value(0).toString(), q.value(1).toString(),
                            q.isNull(2) ? QString() : q.value(2).toString(),
                            q.value(3).toString()});
    }
    // next() also returns false when a step fails.
    if (q.lastError().isValid())
        result = {{}, q.lastError().databaseText()};
    return result;
}

} // namespace quendrix
