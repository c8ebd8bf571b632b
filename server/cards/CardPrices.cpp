/*
 * Checks the games price, then writes both prices as typed to the card tariff file, through a
 * buffer kept between saves.
 */
#include "CardPrices.h"

#include "CardInputs.h"
#include "LocalFiles.h"
#include "TariffRange.h"

namespace quendrix {

CardPrices::CardPrices(DrivePaths drive)
    : m_drive(std::move(drive))
    , m_buffer(QByteArrayLiteral("Memo1\r\n"))
{
}

CardPrices::Result CardPrices::save(const QString& gamesPrice, const QString& internetPrice)
{
    const std::optional<double> games = parseDecimal(gamesPrice);
    if (!games)
        return {Outcome::NotANumber, {}};
    if (!gamesTariffInRange(*games))
        return {Outcome::OutOfRange, {}};
    // A refused price returns before this point, so it changes neither the buffer nor the file.
    // The text is stored, not the parsed number.
    m_buffer.put(0, gamesPrice);
    m_buffer.put(1, internetPrice);
    const IoResult r =
        saveLocalFile(m_drive.toLocal(win::cardTariffFile), win::cardTariffFile, m_buffer.bytes());
    if (!r.ok())
        return {Outcome::FileError, r.error};
    return {Outcome::Saved, {}};
}

} // namespace quendrix
