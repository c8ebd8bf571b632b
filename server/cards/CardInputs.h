#pragma once

#include <QString>
#include <optional>

namespace quendrix {

// A decimal number as the regional settings write it (their decimal
// separator, no thousands separators); nothing for any other text.
std::optional<double> parseDecimal(const QString& text);
// A whole number that fits 32 bits; nothing for any other text.
std::optional<int> parseInteger(const QString& text);

// The games price a card or a save accepts: 0 to 10 inclusive.
bool gamesPriceInRange(double price);
// How many cards one run may make: 1 to 1000.
bool cardCountInRange(int count);

} // namespace quendrix
