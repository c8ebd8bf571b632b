// The tariff file and the card price file. The tariff file, any bytes, is
// loaded as the board loads it; its two tariffs are read as numbers in the
// regional settings of the moment; a save puts new tariffs into lines 0 and 1
// by the line rules and keeps every further line byte for byte. The card
// price file always ends up as the two prices, or untouched when refused.

#include "CardInputs.h"
#include "CardPrices.h"
#include "DecimalText.h"
#include "FuzzSupport.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "RegionalSettings.h"
#include "TariffFile.h"
#include "TariffRange.h"

#include <QFile>
#include <cmath>

using namespace quendrix;

namespace {

const fuzz::ScratchFolder& scratch()
{
    static const fuzz::ScratchFolder folder("tariffs");
    return folder;
}

// Operators' formats: a point, a comma, Arabic-Indic digits with the Arabic
// decimal separator, a point with a comma for thousands.
QLocale locale(std::uint8_t pick)
{
    static const QList<QLocale> locales{QLocale::c(), QLocale(QLocale::French, QLocale::France),
                                        QLocale(QLocale::Arabic, QLocale::Egypt),
                                        QLocale(QLocale::Arabic, QLocale::Algeria),
                                        QLocale(QLocale::English, QLocale::UnitedStates)};
    return locales.at(pick % locales.size());
}

QList<QByteArray> pieces(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype brk; (brk = bytes.indexOf("\r\n", start)) >= 0; start = brk + 2)
        out << bytes.mid(start, brk - start);
    out << bytes.mid(start);
    return out;
}

QByteArray unbroken(QByteArray bytes)
{
    return bytes.replace('\r', ' ').replace('\n', ' ');
}

void checkTariff(const QString& text, const RegionalSettings& regional)
{
    const std::optional<long double> n = regional.toNumber(text);
    QLocale loc = regional.locale();
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double plain = loc.toDouble(text, &ok);
    FUZZ_CHECK(n.has_value() == (ok && std::isfinite(plain)));
    const TariffCheck check = checkGamesTariff(text, regional);
    if (!n) {
        FUZZ_CHECK(check == TariffCheck::NotANumber);
        return;
    }
    // The precise reading is the same number, only closer.
    FUZZ_CHECK(std::isfinite(*n));
    FUZZ_CHECK(std::fabs(double(*n) - plain) <= 1e-15 * std::fmax(std::fabs(plain), 1e-300));
    FUZZ_CHECK((check == TariffCheck::Ok) == gamesTariffInRange(*n));
}

QByteArray readBack(const QString& path)
{
    const IoResult r = readLocalFile(path, path);
    FUZZ_CHECK(r.ok());
    return r.data;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const QLocale loc = locale(in.byte());
    QLocale::setDefault(loc); // the card window reads prices in the default locale
    const RegionalSettings regional(loc);
    const QByteArray file = in.part();
    const QByteArray games = unbroken(in.part());
    const QByteArray internet = unbroken(in.part());
    const QByteArray cardGames = unbroken(in.part());
    const QByteArray cardInternet = unbroken(in.part());

    const DrivePaths drive(scratch().path());
    const TariffFile tariffs(drive);
    QDir().mkpath(QFileInfo(tariffs.localPath()).path());
    FUZZ_CHECK(saveLocalFile(tariffs.localPath(), tariffs.localPath(), file).ok());

    LineBuffer memo(QByteArrayLiteral("Memo1\r\n"));
    FUZZ_CHECK(tariffs.load(memo).ok());
    FUZZ_CHECK(memo.bytes() == LineBuffer(file).bytes());
    checkTariff(memo.line(0), regional);
    checkTariff(memo.line(1), regional);

    // Line 0 is always put; line 1 only where a break follows line 0.
    QList<QByteArray> expected = pieces(memo.bytes());
    FUZZ_CHECK(tariffs.save(memo, LineBuffer::decode(games), LineBuffer::decode(internet)).ok());
    expected[0] = games;
    if (expected.size() > 1)
        expected[1] = internet;
    const QByteArray saved = readBack(tariffs.localPath());
    FUZZ_CHECK(saved == expected.join("\r\n"));
    LineBuffer again;
    FUZZ_CHECK(tariffs.load(again).ok());
    FUZZ_CHECK(again.line(0) == LineBuffer::decode(games));

    // The card prices: the games price is checked, the internet price is not.
    const QString cardPath = drive.toLocal(win::cardTariffFile);
    QFile::remove(cardPath);
    CardPrices prices(drive);
    const Result<> r = prices.save(LineBuffer::decode(cardGames), LineBuffer::decode(cardInternet));
    const std::optional<double> price = parseDecimal(LineBuffer::decode(cardGames));
    // The folder is there, so only a refused price fails.
    FUZZ_CHECK(!r.ok() == !(price && gamesTariffInRange(*price)));
    if (!r.ok()) {
        FUZZ_CHECK(!QFile::exists(cardPath));
        return 0;
    }
    FUZZ_CHECK(readBack(cardPath) == cardGames + "\r\n" + cardInternet);
    // Saved again from the same window: still the two prices, nothing more.
    FUZZ_CHECK(prices.save(LineBuffer::decode(cardGames), LineBuffer::decode(internet)).ok());
    FUZZ_CHECK(readBack(cardPath) == cardGames + "\r\n" + internet);
    return 0;
}
