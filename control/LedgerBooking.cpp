/*
 * Answers the open handlers' booking questions from the tariff callback, the regional number rules
 * and the clock, and books on the ledger; the objects held by reference must outlive it.
 */
#include "LedgerBooking.h"

#include "ChargeBooking.h"
#include "Clock.h"
#include "RegionalSettings.h"

namespace quendrix {

LedgerBooking::LedgerBooking(ChargeBooking& booking, const RegionalSettings& regional,
                             const Clock& clock, Tariffs tariffs)
    : m_booking(booking)
    , m_regional(regional)
    , m_clock(clock)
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

QDateTime LedgerBooking::now() const
{
    return m_clock.now();
}

IoResult LedgerBooking::book(const OpenedBlock& block)
{
    // Time and tariff are those taken at the opening, as the station may answer later.
    // block.prepaid is not looked at: the caller keeps prepaid blocks out.
    const Result<qint64> r = m_booking.book(block.station, QString::number(block.minutes),
                                            block.games ? UsageKind::Games : UsageKind::Internet,
                                            block.tariff, block.at, block.slot);
    return r.ok() ? IoResult::success() : IoResult::failure(r.error());
}

} // namespace quendrix
