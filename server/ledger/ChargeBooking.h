#pragma once

#include "Ledger.h"

#include <variant>

namespace quendrix {

class Clock;
class RegionalSettings;

enum class UsageKind { Games, Internet };

// The stored word of a usage kind: "ألعاب" or "أنترنيت".
QString usageKindText(UsageKind kind);

// Charges a block in advance and in full: minutes × the tariff of its kind,
// one detail row, and the day row on the day's first booking.
class ChargeBooking {
public:
    ChargeBooking(Ledger& ledger, const Clock& clock, const RegionalSettings& regional);

    // stationName, minutesText and kind come from one slot; tariffText is the
    // tariff in force for that kind. On failure nothing is stored and the
    // error is the platform's text (conversion or database).
    LedgerResult book(const QString& stationName, const QString& minutesText, UsageKind kind,
                      const QString& tariffText);

    // The row a booking stores now, or the conversion error; stores nothing.
    std::variant<DetailRow, QString> prepare(const QString& stationName, const QString& minutesText,
                                             UsageKind kind, const QString& tariffText) const;

    // Formed in extended precision, rounded once to a double.
    static double cost(int minutes, long double tariff);

private:
    Ledger& m_ledger;
    const Clock& m_clock;
    const RegionalSettings& m_regional;
};

} // namespace quendrix
