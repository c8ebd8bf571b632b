/*
 * Turns the texts a slot holds into one detail row and hands it to the ledger. Preparing checks
 * the minutes first and the tariff second, and stops at the first text that does not convert.
 * Booking goes through the same preparation, so a row that cannot be formed never reaches the
 * ledger.
 */
#include "ChargeBooking.h"

#include "PlatformTexts.h"
#include "RegionalSettings.h"

#include <QDateTime>
#include <limits>

namespace quendrix {

ChargeBooking::ChargeBooking(Ledger& ledger, const RegionalSettings& regional)
    : m_ledger(ledger)
    , m_regional(regional)
{
}

double ChargeBooking::cost(int minutes, long double tariff)
{
    // Where long double is wider than double, 3 minutes at 0.1 give 0.3, while a product formed in
    // doubles gives 0.30000000000000004.
    const long double product = static_cast<long double>(minutes) * tariff;
    return static_cast<double>(product);
}

std::variant<DetailRow, QString> ChargeBooking::prepare(const QString& stationName,
                                                        const QString& minutesText, UsageKind kind,
                                                        const QString& tariffText,
                                                        const QDateTime& at) const
{
    bool isInteger = false;
    const int minutes = minutesText.trimmed().toInt(&isInteger);
    if (!isInteger)
        return notValidIntegerText(minutesText);
    // The row keeps the minutes in 16 bits: "40000" converts to an int but would wrap to -25536 in
    // the cast below.
    if (minutes < std::numeric_limits<qint16>::min() ||
        minutes > std::numeric_limits<qint16>::max())
        return QStringLiteral("%1 is not a valid value for field 'TimeOperation'. The allowed "
                              "range is -32768 to 32767")
            .arg(minutes);
    const std::optional<long double> tariff = m_regional.toNumber(tariffText);
    if (!tariff)
        return notValidFloatText(tariffText);

    // One moment, so the day key and the time agree at midnight.
    DetailRow row;
    row.dateDay2 = m_regional.shortDate(at.date());
    row.startOperation = m_regional.longTime(at.time());
    row.timeOperation = qint16(minutes);
    row.kandOperation = usageKindText(kind);
    row.cost = cost(minutes, *tariff);
    row.computer = stationName;
    return row;
}

LedgerResult ChargeBooking::book(const QString& stationName, const QString& minutesText,
                                 UsageKind kind, const QString& tariffText, const QDateTime& at)
{
    auto prepared = prepare(stationName, minutesText, kind, tariffText, at);
    // The error goes back unchanged, with 0 in place of a row id.
    if (const QString* error = std::get_if<QString>(&prepared))
        return {*error, 0};
    return m_ledger.book(std::get<DetailRow>(prepared));
}

} // namespace quendrix
