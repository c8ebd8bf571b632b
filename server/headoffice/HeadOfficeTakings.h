#pragma once

#include "HeadOfficeTarget.h"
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

// A café as head office knows it.
struct HeadOfficeCafe {
    QUuid id;
    QString name;
};

// What the reports window shows of head office: the takings of the range
// (of one café, or of all when cafe is null) and the cafés to choose from.
struct HeadOfficeReading {
    HeadOfficeTakings takings;
    QList<HeadOfficeCafe> cafes; // by name
};

// Connects to head office on a connection of its own, reads and closes it:
// safe on any thread, one call at a time per thread. The error text (never
// the password) when it cannot.
std::variant<HeadOfficeReading, QString> readHeadOffice(const HeadOfficeTarget& target,
                                                        const QDate& from, const QDate& to,
                                                        const QUuid& cafe);

} // namespace quendrix
