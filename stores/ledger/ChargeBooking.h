#pragma once

#include "Ledger.h"
#include "UsageKind.h"

namespace quendrix {

class EventLog;
class RegionalSettings;

// Charges a block in advance and in full: minutes × the tariff of its kind,
// one detail row, and the day row on the day's first booking; the event
// Booked goes with them.
class ChargeBooking {
public:
    // events, when given, hears of every booking that fails.
    ChargeBooking(Ledger& ledger, const RegionalSettings& regional, EventLog* events = nullptr);

    // stationName, minutesText and kind come from one slot (slot, when
    // known); tariffText is the tariff in force for that kind; at is the
    // moment the block was opened, whose day and time of day the rows and the
    // event are stored under. On failure nothing is stored and the error is
    // the platform's text (conversion or database). The detail row's Auto.
    Result<qint64> book(const QString& stationName, const QString& minutesText, UsageKind kind,
                        const QString& tariffText, const QDateTime& at,
                        std::optional<int> slot = {});

    // The row such a booking stores, or the conversion error; stores nothing.
    Result<DetailRow> prepare(const QString& stationName, const QString& minutesText,
                              UsageKind kind, const QString& tariffText, const QDateTime& at) const;

    // Formed in extended precision, rounded once to a double.
    static double cost(int minutes, long double tariff);

private:
    Failure failed(const QString& error, const QString& stationName, const QString& minutesText,
                   std::optional<int> slot) const;

    Ledger& m_ledger;
    const RegionalSettings& m_regional;
    EventLog* m_events;
};

} // namespace quendrix
