#pragma once

#include <QLocale>
#include <QString>
#include <optional>

namespace quendrix {

// A decimal number as the regional settings write it: their decimal
// separator, a sign, an exponent, blanks around; no thousands separators.
// Nothing for any other text, the empty text included, and for a number
// beyond a double (infinity, not-a-number, an overflow). The card prices
// follow the program's locale; the tariffs the one their settings hold.
std::optional<double> parseDecimal(const QString& text, const QLocale& locale = QLocale());

// The same text read again in extended precision, so a product formed with it
// is as exact as the hardware allows: a value exactly when parseDecimal gives
// one (digits of another script keep the double reading).
std::optional<long double> parseDecimalPrecise(const QString& text,
                                               const QLocale& locale = QLocale());

} // namespace quendrix
