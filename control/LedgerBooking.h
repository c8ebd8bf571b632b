#pragma once

#include "BlockBooking.h"

#include <functional>

namespace quendrix {

class ChargeBooking;
class Clock;
class RegionalSettings;

// The open handlers' booking on the takings ledger, with the tariffs in force
// read from wherever the program keeps them (the central control window's boxes).
class LedgerBooking : public BlockBooking {
public:
    using Tariffs = std::function<QString(bool games)>;

    LedgerBooking(ChargeBooking& booking, const RegionalSettings& regional, const Clock& clock,
                  Tariffs tariffs);

    QString tariff(bool games) const override;
    bool isNumber(const QString& tariff) const override;
    QDateTime now() const override;
    IoResult book(const OpenedBlock& block) override;

private:
    ChargeBooking& m_booking;
    const RegionalSettings& m_regional;
    const Clock& m_clock;
    Tariffs m_tariffs;
};

} // namespace quendrix
