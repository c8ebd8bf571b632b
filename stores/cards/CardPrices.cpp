/*
 * Checks the games price, then puts both prices into a line buffer and saves that as the card
 * tariff file.
 */
#include "CardPrices.h"

#include "LocalFiles.h"

namespace quendrix {

CardPrices::CardPrices(DrivePaths drive)
    : m_drive(std::move(drive))
    , m_buffer(QByteArrayLiteral("Memo1\r\n"))
{
}

Result<> CardPrices::save(const QString& gamesPrice, const QString& internetPrice)
{
    if (const Result<double> games = checkGamesPrice(gamesPrice); !games)
        return Failure{games.error()};
    // A refused price returns before this, leaving the buffer unchanged too.
    m_buffer.put(0, gamesPrice);
    m_buffer.put(1, internetPrice);
    const IoResult r =
        saveLocalFile(m_drive.toLocal(win::cardTariffFile), win::cardTariffFile, m_buffer.bytes());
    if (!r.ok())
        return fail(r.error);
    return {};
}

} // namespace quendrix
