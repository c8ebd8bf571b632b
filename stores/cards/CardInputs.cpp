/*
 * Turns the texts of the card window's boxes into checked values, and a failed check into the
 * sentence to show. Each check passes its refusal on as the text of a failed Result, and
 * refusalOf() later sorts it by comparing that text, so those sentences also serve as error codes.
 */
#include "CardInputs.h"

#include "DecimalText.h"
#include "PlatformTexts.h"
#include "ServerTexts.h"
#include "TariffRange.h"

#include <algorithm>

namespace quendrix {

// Base 10 is fixed, so "010" gives 10 and "0x10" gives nothing.
std::optional<int> parseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool cardCountInRange(int count)
{
    return count >= 1 && count <= 1000;
}

bool countBoxAccepts(const QString& text)
{
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString firstCardCount()
{
    return QStringLiteral("10");
}

CardInputRefusal refusalOf(const QString& reason)
{
    const bool countOut = reason == cardCountOutOfRangeText;
    // The count sentence gives platformError false and resetCount true, inputErrorText gives false
    // for both, and another reason gives true and false.
    return {reason, !countOut && reason != inputErrorText, countOut};
}

Result<double> checkGamesPrice(const QString& text)
{
    const std::optional<double> games = parseDecimal(text);
    if (!games)
        return fail(notValidFloatText(text));
    if (!gamesTariffInRange(*games))
        return fail(inputErrorText);
    return *games;
}

Result<CardOrder> checkCardOrder(const CardOrderInputs& in)
{
    const Result<double> games = checkGamesPrice(in.gamesPrice);
    if (!games)
        return Failure{games.error()};
    const std::optional<int> count = parseInteger(in.count);
    if (!count)
        return fail(notValidIntegerText(in.count));
    if (!cardCountInRange(*count))
        return fail(cardCountOutOfRangeText);
    if (!in.tableOpen)
        return fail(closedDatasetText);
    CardOrder order{{in.category, in.kind, *games}, *count};
    if (in.kind == CardKind::Internet) {
        // Checked before the first card, so a bad price leaves no card half made.
        const std::optional<double> internet = parseDecimal(in.internetPrice);
        if (!internet)
            return fail(notValidFloatText(in.internetPrice));
        // Replaces the games price that the spec was built with.
        order.spec.pricePerMinute = *internet;
    }
    return order;
}

} // namespace quendrix
