#pragma once

#include "CardTypes.h"
#include "Result.h"

#include <QString>
#include <optional>

namespace quendrix {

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

// How the card window tells the reason a step failed: the program's own
// sentences (a price or a count out of range) in a message box, anything else
// (a text that is no number, a closed table, a file) in the application's
// default error box.
struct CardInputRefusal {
    QString text;
    // The application's default error box; else a sentence of the system's own.
    bool platformError = false;
    // The count box goes back to its first value.
    bool resetCount = false;
};
CardInputRefusal refusalOf(const QString& reason);

// The games price of new cards and of a save: a decimal number from 0 to 10.
Result<double> checkGamesPrice(const QString& text);

// The create button's checks in their order: the games price (a number, 0 to
// 10), the count (a number, 1 to 1000), an open table, and, for internet
// cards, the internet price; the first that fails is the one told.
Result<CardOrder> checkCardOrder(const CardOrderInputs& inputs);

// What the count box holds when the program starts and after a refused count.
QString firstCardCount();

} // namespace quendrix
