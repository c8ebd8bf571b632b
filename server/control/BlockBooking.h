#pragma once

#include "IoResult.h"

#include <QString>

namespace quendrix {

// The charge booking as the open handlers use it.
class BlockBooking {
public:
    virtual ~BlockBooking() = default;
    // The per-minute tariff in force for the kind, as typed in its box.
    virtual QString tariff(bool games) const = 0;
    // Whether the booking can turn the tariff text into a number.
    virtual bool isNumber(const QString& tariff) const = 0;
    // Books a whole block of minutes at tariff for the station on slot. A
    // failure carries the database's (or the conversion's) own text, and
    // leaves nothing stored.
    virtual IoResult book(int slot, const QString& station, int minutes, bool games,
                          const QString& tariff) = 0;
};

} // namespace quendrix
