#include "CardPrices.h"

#include "LocalFiles.h"

namespace quendrix {

CardPrices::CardPrices(DrivePaths drive)
    : m_drive(std::move(drive))
    , m_buffer(QByteArrayLiteral("Memo1\r\n"))
{
}

CardPrices::Result CardPrices::save(const QString& gamesPrice, const QString& internetPrice)
{
    if (auto refusal = checkGamesPrice(gamesPrice))
        return {std::move(refusal), {}};
    m_buffer.put(0, gamesPrice);
    m_buffer.put(1, internetPrice);
    const IoResult r =
        saveLocalFile(m_drive.toLocal(win::cardTariffFile), win::cardTariffFile, m_buffer.bytes());
    return {std::nullopt, r.ok() ? QString() : r.error};
}

} // namespace quendrix
