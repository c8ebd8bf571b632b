#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>
#include <variant>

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

// The stations of the cafés running at now, by café name and slot. The
// error text when head office cannot be read.
std::variant<QList<RunningStation>, QString>
headOfficeRunningStations(QSqlDatabase& db, const QDateTime& now, const QList<QUuid>& cafes);

} // namespace quendrix
