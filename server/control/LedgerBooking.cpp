/*
 * Serves the open handler's booking needs by passing them on: the tariff text comes from a
 * callable, its number check from the regional settings, the entry from the charge booking.
 */
#include "LedgerBooking.h"

#include "ChargeBooking.h"
#include "RegionalSettings.h"

namespace quendrix {

LedgerBooking::LedgerBooking(ChargeBooking& booking, const RegionalSettings& regional,
                             Tariffs tariffs)
    : m_booking(booking)
    , m_regional(regional)
    , m_tariffs(std::move(tariffs))
{
}

QString LedgerBooking::tariff(bool games) const
{
    return m_tariffs(games);
}

bool LedgerBooking::isNumber(const QString& tariff) const
{
    return m_regional.toNumber(tariff).has_value();
}

IoResult LedgerBooking::book(int slot, const QString& station, int minutes, bool games,
                             const QString& tariff)
{
    const LedgerResult r =
        m_booking.book(station, QString::number(minutes),
                       games ? UsageKind::Games : UsageKind::Internet, tariff, slot);
    // Only the error text of a failed ledger result is handed on, for the operator's message.
    return r.ok() ? IoResult::success() : IoResult::failure(r.error);
}

} // namespace quendrix
