#pragma once

#include "HeadOfficeStatements.h"
#include "LedgerEvent.h"
#include "Result.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

class QSqlDatabase;

namespace quendrix {

// A station whose time block is running, as the events the counters ship
// tell it: the slot's last event is an opening (or a block carried on after
// a restart) whose minutes have not all gone by. A block stopped, ended or
// lost since is not running. How fresh it is depends on the counter's
// shipping: a counter cut off from head office shows its last known state.
struct RunningStation {
    QUuid cafeId;
    QString cafe;    // the café's name
    QString station; // the slot's station name at the opening
    int slot = 0;    // 0 to 11
    QDateTime since; // the opening (or the restart that carried it on), UTC
    QDateTime until; // when its minutes run out, UTC
};

// The stations of the cafés running at now, by café name and slot.
Result<QList<RunningStation>> headOfficeRunningStations(HeadOfficeStatements& statements,
                                                        const QDateTime& now,
                                                        const QList<QUuid>& cafes);
Result<QList<RunningStation>> headOfficeRunningStations(QSqlDatabase& db, const QDateTime& now,
                                                        const QList<QUuid>& cafes);

// The kinds of event that start or end a slot's block: a slot's last one
// tells whether it runs. Head office keeps each slot's last one
// (quendrix.slot_state).
const QList<EventKind>& slotEventKinds();

} // namespace quendrix
