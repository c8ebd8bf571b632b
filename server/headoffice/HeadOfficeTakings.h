#pragma once

#include "TakingsReport.h"

#include <QUuid>

class QSqlDatabase;

namespace quendrix {

// The takings of a range of calendar days at head office, as the reports
// window shows a counter's own: per day, per kind, per station, and per café
// (byCafe, by the café's name). cafe: one café, or every café when null. db:
// a connection of a role that may read (quendrix_reports).
struct HeadOfficeTakings {
    TakingsReport report;
    QMap<QString, Takings> byCafe;
};
std::variant<HeadOfficeTakings, TakingsError>
headOfficeTakingsOf(QSqlDatabase& db, const QDate& from, const QDate& to, const QUuid& cafe = {});

} // namespace quendrix
