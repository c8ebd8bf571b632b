#pragma once

#include "CardTypes.h"

#include <QString>

namespace quendrix {

class RandomSource;

// The random part of one card number.
struct CardDraw {
    QChar first;
    QChar second;
    int number = 0; // 0 to 9999
    QChar third;

    // Draws in the card number's order: first letter, second letter, number, third letter.
    static CardDraw draw(RandomSource& random);
};

// The row's Auto, the three letters and the number as drawn, the category's
// code digit and the kind letter, with nothing between them.
QString cardNumber(qint64 autoValue, const CardDraw& draw, CardCategory category, CardKind kind);

} // namespace quendrix
