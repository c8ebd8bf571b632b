#pragma once

#include "IoResult.h"

#include <QDateTime>
#include <QString>

namespace quendrix {

// A block as the operator opened it: every value is read at the click, and
// the block is booked with them once its station confirms the opening.
struct OpenedBlock {
    // The board's slot it was opened on, and its station.
    int slot = 0;
    QString station;
    int minutes = 0;
    bool games = true;
    QString tariff;
    // Paid by a prepaid card: never booked.
    bool prepaid = false;
    // The day and time of day it is booked under.
    QDateTime at;
};

// The charge booking as the open handlers use it.
class BlockBooking {
public:
    virtual ~BlockBooking() = default;
    // The per-minute tariff in force for the kind, as typed in its box.
    virtual QString tariff(bool games) const = 0;
    // Whether the booking can turn the tariff text into a number.
    virtual bool isNumber(const QString& tariff) const = 0;
    // The date and time of day of the booking's clock.
    virtual QDateTime now() const = 0;
    // Books a whole block of minutes at its tariff, its event naming the
    // block's slot. A failure carries the database's (or the conversion's)
    // own text, and leaves nothing stored.
    virtual IoResult book(const OpenedBlock& block) = 0;
};

} // namespace quendrix
