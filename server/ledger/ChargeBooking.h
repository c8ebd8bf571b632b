#pragma once

#include "Ledger.h"

#include <variant>

namespace quendrix {

class Clock;
class EventLog;
class RegionalSettings;

enum class UsageKind { Games, Internet };

// The stored word of a usage kind: "ألعاب" or "أنترنيت".
QString usageKindText(UsageKind kind);

// Charges a block in advance and in full: minutes × the tariff of its kind,
// one detail row, and the day row on the day's first booking; the event
// Booked goes with them.
class ChargeBooking {
public:
    // events, when given, hears of every booking that fails.
    ChargeBooking(Ledger& ledger, const Clock& clock, const RegionalSettings& regional,
                  EventLog* events = nullptr);

    // stationName, minutesText and kind come from one slot (slot, when
    // known); tariffText is the tariff in force for that kind. On failure
    // nothing is stored and the error is the platform's text (conversion or
    // database).
    LedgerResult book(const QString& stationName, const QString& minutesText, UsageKind kind,
                      const QString& tariffText, std::optional<int> slot = {});

    // The row a booking stores now, or the conversion error; stores nothing.
    std::variant<DetailRow, QString> prepare(const QString& stationName, const QString& minutesText,
                                             UsageKind kind, const QString& tariffText) const;

    // Formed in extended precision, rounded once to a double.
    static double cost(int minutes, long double tariff);

private:
    std::variant<DetailRow, QString> prepareAt(const QDateTime& now, const QString& stationName,
                                               const QString& minutesText, UsageKind kind,
                                               const QString& tariffText) const;
    LedgerResult failed(const QString& error, const QString& stationName,
                        const QString& minutesText, std::optional<int> slot) const;

    Ledger& m_ledger;
    const Clock& m_clock;
    const RegionalSettings& m_regional;
    EventLog* m_events;
};

} // namespace quendrix
