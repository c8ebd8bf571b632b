#pragma once

#include "UsageKind.h"

#include <QString>

namespace quendrix {

// The minutes a card buys; the code digit goes into its card number.
enum class CardCategory { QuarterHour, HalfHour, Hour, TwoHours };
// What the card is used for; stored as usageKindText.
using CardKind = UsageKind;

int categoryMinutes(CardCategory category);
QChar categoryCodeDigit(CardCategory category);
QChar kindLetter(CardKind kind);

// What one new card is: its category, its kind and the per-minute price of that kind.
struct CardSpec {
    CardCategory category = CardCategory::QuarterHour;
    CardKind kind = CardKind::Games;
    double pricePerMinute = 0.5;
};

} // namespace quendrix
