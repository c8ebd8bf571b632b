/*
 * Fixed tables from a card's category and kind to its minutes and code characters.
 */
#include "CardTypes.h"

namespace quendrix {

int categoryMinutes(CardCategory category)
{
    switch (category) {
    case CardCategory::QuarterHour:
        return 15;
    case CardCategory::HalfHour:
        return 30;
    case CardCategory::Hour:
        return 60;
    case CardCategory::TwoHours:
        return 120;
    }
    // Reached only by a value outside the enum; a new category needs a case in both switches.
    return 0;
}

// The digits do not follow the length: 15, 30, 60 and 120 minutes give 4, 2, 1 and 3.
QChar categoryCodeDigit(CardCategory category)
{
    switch (category) {
    case CardCategory::QuarterHour:
        return QLatin1Char('4');
    case CardCategory::HalfHour:
        return QLatin1Char('2');
    case CardCategory::Hour:
        return QLatin1Char('1');
    case CardCategory::TwoHours:
        return QLatin1Char('3');
    }
    return {};
}

QChar kindLetter(CardKind kind)
{
    return kind == CardKind::Games ? QLatin1Char('G') : QLatin1Char('I');
}

} // namespace quendrix
