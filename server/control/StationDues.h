#pragma once

#include "SlotCount.h"
#include "UnconfirmedOpens.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <functional>

namespace quendrix {

// What the server holds on each station, as far as the answers tell: the
// openings still on their way, the stations a booked block keeps open, and
// the unknown openings being undone (per slot, and whose operator is told if
// the undoing finds the station open). No requests, no widgets: SlotControl
// reports what it sent and what came back, and asks what follows.
class StationDues {
public:
    // An opening for slot's new block is on its way to station.
    void openingSent(int slot, const QString& station);
    // Its answer came: written says line 5 "1" is there.
    void openingAnswered(const QString& station, bool written);
    // The answer was unknown; current: it concerns the slot's newest block.
    // True when the station is to be read back and lowered (nothing booked
    // holds it open); false when an earlier booked block keeps it open anyway.
    bool openingUnknown(int slot, const QString& station, bool current);
    // A booked block of an earlier run keeps station open (resumed or shown
    // frozen); for a resumed block its slot undoes nothing from now on.
    void holdOpen(const QString& station) { m_heldOpen.insert(station); }
    void resumed(int slot, const QString& station);
    // An end or a time stop was answered: the server wants station closed
    // from now on, whatever the answer; flagWritten: line 5 "0" is there.
    void closeAnswered(const QString& station, bool flagWritten);
    // What the reading back of an unknown opening ends: the slots whose
    // undoing it was (of those whose nameOf is station), and whether the
    // operator hears that the station was found open.
    struct Undone {
        QList<int> resolved;
        bool tellOperator = false;
    };
    Undone undone(const QString& station, bool wasOpen,
                  const std::function<QString(int slot)>& nameOf);

    UnconfirmedOpens::Hold holdOf(const QString& station) const;
    bool undoing(int slot) const { return m_undoing.at(slot); }

private:
    // The slot's current block had an unknown opening that is being undone.
    std::array<bool, slotCount> m_undoing{};
    // Stations whose flag a booked block of this server raised and nothing
    // has lowered since.
    QSet<QString> m_heldOpen;
    // Openings sent and not yet answered, per station.
    QHash<QString, int> m_opensPending;
    // Stations whose operator is told if the undoing finds them open.
    QSet<QString> m_tellIfOpen;
};

} // namespace quendrix
