#pragma once

#include <QString>

namespace quendrix {

// The minutes a card buys; the code digit goes into its card number.
enum class CardCategory { QuarterHour, HalfHour, Hour, TwoHours };
// What the card is used for.
enum class CardKind { Games, Internet };

int categoryMinutes(CardCategory category);
QChar categoryCodeDigit(CardCategory category);
// The stored word: "ألعاب" or "أنترنيت".
QString kindWord(CardKind kind);
QChar kindLetter(CardKind kind);

// The state of a card nobody has used yet.
QString unusedCardText();

// What one new card is: its category, its kind and the per-minute price of that kind.
struct CardSpec {
    CardCategory category = CardCategory::QuarterHour;
    CardKind kind = CardKind::Games;
    double pricePerMinute = 0.5;
};

} // namespace quendrix
