/*
 * Checks a typed games tariff and carries the tariff file between the local disk and a line
 * buffer. save writes both texts as given, so checkGamesTariff has to be called before it.
 */
#include "TariffFile.h"

#include "LineBuffer.h"
#include "LocalFiles.h"
#include "RegionalSettings.h"
#include "TariffRange.h"

namespace quendrix {

TariffCheck checkGamesTariff(const QString& text, const RegionalSettings& regional)
{
    const std::optional<long double> tariff = regional.toNumber(text);
    if (!tariff)
        return TariffCheck::NotANumber;
    return gamesTariffInRange(*tariff) ? TariffCheck::Ok : TariffCheck::OutOfRange;
}

TariffFile::TariffFile(DrivePaths drive)
    : m_drive(std::move(drive))
{
}

QString TariffFile::localPath() const
{
    return m_drive.toLocal(win::tariffFile);
}

IoResult TariffFile::load(LineBuffer& buffer) const
{
    IoResult r = readLocalFile(localPath(), win::tariffFile);
    if (r.ok())
        buffer.load(r.data);
    return r;
}

IoResult TariffFile::save(LineBuffer& buffer, const QString& games, const QString& internet) const
{
    buffer.put(0, games);
    buffer.put(1, internet);
    return saveLocalFile(localPath(), win::tariffFile, buffer.bytes());
}

} // namespace quendrix
