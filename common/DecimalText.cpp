/*
 * Reads decimal text in two stages. parseDecimal decides whether the text is a number at all;
 * parseDecimalPrecise only refines what that accepted, rewriting the locale's signs to plain ones
 * and reading the same digits as long double.
 */
#include "DecimalText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace quendrix {

std::optional<double> parseDecimal(const QString& text, const QLocale& locale)
{
    QLocale loc = locale;
    loc.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = loc.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<long double> parseDecimalPrecise(const QString& text, const QLocale& locale)
{
    const std::optional<double> value = parseDecimal(text, locale);
    if (!value)
        return std::nullopt;
    QString plain = text.trimmed();
    plain.replace(locale.decimalPoint(), QStringLiteral("."));
    plain.replace(locale.negativeSign(), QStringLiteral("-"));
    // std::from_chars takes a leading minus but no plus, so "+2.5" has to become "2.5" first.
    if (plain.startsWith(locale.positiveSign()))
        plain.remove(0, locale.positiveSign().size());
    const std::string ascii = plain.toStdString();
    long double precise = 0;
    const auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), precise);
    if (ec == std::errc() && end == ascii.data() + ascii.size())
        return precise;
    return *value;
}

} // namespace quendrix
