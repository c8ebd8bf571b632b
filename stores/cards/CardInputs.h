#pragma once

#include "CardTypes.h"

#include <QString>
#include <optional>
#include <variant>

namespace quendrix {

// A decimal number as the regional settings write it (their decimal
// separator, no thousands separators); nothing for any other text.
std::optional<double> parseDecimal(const QString& text);
// A whole number that fits 32 bits; nothing for any other text.
std::optional<int> parseInteger(const QString& text);

// How many cards one run may make: 1 to 1000.
bool cardCountInRange(int count);

// What the count box keeps, typed or pasted: the digits 0 to 9 and nothing
// else (the empty box too). Any other character empties it, with a beep.
bool countBoxAccepts(const QString& text);

// The create button's inputs, as the window holds them.
struct CardOrderInputs {
    QString gamesPrice;
    QString internetPrice;
    QString count;
    CardCategory category = CardCategory::QuarterHour;
    CardKind kind = CardKind::Games;
    bool tableOpen = false;
};

// A run the inputs allow.
struct CardOrder {
    CardSpec spec;
    int count = 0;
};

// Why inputs are refused, as the operator is told.
struct CardInputRefusal {
    QString text;
    // The application's default error box; else a sentence of the system's own.
    bool platformError = false;
    // The count box goes back to its first value.
    bool resetCount = false;
};

// The games price of new cards and of a save: a decimal number from 0 to 10.
std::optional<CardInputRefusal> checkGamesPrice(const QString& text);

// The create button's checks in their order: the games price (a number, 0 to
// 10), the count (a number, 1 to 1000), an open table, and, for internet
// cards, the internet price; the first that fails is the one told.
std::variant<CardOrder, CardInputRefusal> checkCardOrder(const CardOrderInputs& inputs);

// What the count box holds when the program starts and after a refused count.
QString firstCardCount();

} // namespace quendrix
