/*
 * Turns typed text into numbers and checks their ranges, with an empty optional for failure so
 * that a typed 0 stays a valid value.
 */
#include "CardInputs.h"

#include <QLocale>
#include <cmath>

namespace quendrix {

std::optional<double> parseDecimal(const QString& text)
{
    QLocale locale; // the regional settings as they are now
    // Without this, "1,234" would pass as 1234 where the comma groups thousands.
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // The locale also reads words such as "inf" and "nan" as numbers.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool gamesPriceInRange(double price)
{
    return price >= 0.0 && price <= 10.0;
}

bool cardCountInRange(int count)
{
    return count >= 1 && count <= 1000;
}

} // namespace quendrix
