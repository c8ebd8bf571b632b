/*
 * Makes a card number from the row's Auto and a random draw: Auto 12 with Q, X, 57 and B starts
 * "12QX57B".
 */
#include "CardNumber.h"

#include "RandomSource.h"

namespace quendrix {

namespace {
QChar drawLetter(RandomSource& random)
{
    return QChar(char16_t(u'A' + random.bounded(26)));
}
} // namespace

CardDraw CardDraw::draw(RandomSource& random)
{
    CardDraw d;
    d.first = drawLetter(random);
    d.second = drawLetter(random);
    d.number = int(random.bounded(10000));
    d.third = drawLetter(random);
    return d;
}

QString cardNumber(qint64 autoValue, const CardDraw& draw, CardCategory category, CardKind kind)
{
    // The number is not padded, so it takes one to four digits, as isCardNumberForm() expects.
    return QString::number(autoValue) + draw.first + draw.second + QString::number(draw.number) +
           draw.third + categoryCodeDigit(category) + kindLetter(kind);
}

} // namespace quendrix
