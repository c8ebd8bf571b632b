#pragma once

#include "HeadOfficeStatements.h"
#include "HeadOfficeTarget.h"
#include "LedgerEvent.h"
#include "Result.h"
#include "TakingsReport.h"

#include <QUuid>

class QSqlDatabase;

namespace quendrix {

// The takings of a range of calendar days at head office, as the reports
// window shows a counter's own: per day, per kind, per station, and per café
// (byCafe, by the café's latest name). cafe: one café, or every café when
// null. step: the chart's bars. Day gives every day in byDay; Month (or
// Year) sums each whole month (or year) of the range under its first day,
// read from the monthly (yearly) rollup, and only the days at the range's
// ends one by one: the same bars of that step, the same totals, far fewer
// rows. changes: head office's count of changes when they were read (in the
// same statement), which a keeper of takings compares with
// headOfficeChangesOf to know they are still those a fresh read gives.
struct HeadOfficeTakings {
    TakingsReport report;
    QMap<QString, Takings> byCafe;
    qint64 changes = 0;
};
// statements: a reader's connection; db: a connection of a role that may
// read (quendrix_reports), its statements prepared for this call only.
Result<HeadOfficeTakings> headOfficeTakingsOf(HeadOfficeStatements& statements, const QDate& from,
                                              const QDate& to, const QUuid& cafe = {},
                                              TakingsBars::Step step = TakingsBars::Step::Day);
Result<HeadOfficeTakings> headOfficeTakingsOf(QSqlDatabase& db, const QDate& from, const QDate& to,
                                              const QUuid& cafe = {},
                                              TakingsBars::Step step = TakingsBars::Step::Day);

// Head office's count of changes to the takings: every insert of bookings
// and every other change to the rollups raises it, never lowers it.
Result<qint64> headOfficeChangesOf(HeadOfficeStatements& statements);

// The events of the instants [from, to) at head office, of one café or of
// all (cafe null), in time order, at most limit of them; *more tells whether
// more were left out. Each event's cafe holds its café's name; a kind this
// release does not know is left out, as the ledger's own reading does.
Result<QList<LedgerEvent>> headOfficeEventsOf(HeadOfficeStatements& statements,
                                              const QDateTime& from, const QDateTime& to, int limit,
                                              bool* more, const QUuid& cafe = {});
Result<QList<LedgerEvent>> headOfficeEventsOf(QSqlDatabase& db, const QDateTime& from,
                                              const QDateTime& to, int limit, bool* more,
                                              const QUuid& cafe = {});

// A café as head office knows it.
struct HeadOfficeCafe {
    QUuid id;
    QString name;
};

// The cafés head office holds takings of, by name.
Result<QList<HeadOfficeCafe>> headOfficeCafesOf(HeadOfficeStatements& statements);
Result<QList<HeadOfficeCafe>> headOfficeCafesOf(QSqlDatabase& db);

// What the reports window shows of head office: the takings and the events
// of the range (of one café, or of all when cafe is null) and the cafés to
// choose from.
struct HeadOfficeReading {
    HeadOfficeTakings takings;
    QList<LedgerEvent> events;   // at most maxEvents
    bool eventsCut = false;      // more events than those
    QList<HeadOfficeCafe> cafes; // by name
};

// Connects to head office on a connection of its own, reads and closes it:
// safe on any thread, one call at a time per thread. The reason (never the
// password) when it cannot.
// The events are those of the local days from to to.
Result<HeadOfficeReading> readHeadOffice(const HeadOfficeTarget& target, const QDate& from,
                                         const QDate& to, const QUuid& cafe, int maxEvents);

} // namespace quendrix
