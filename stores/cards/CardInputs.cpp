#include "CardInputs.h"

#include "PlatformTexts.h"
#include "ServerTexts.h"
#include "TariffRange.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace quendrix {

namespace {
CardInputRefusal platform(const QString& text)
{
    return {text, true, false};
}
} // namespace

std::optional<double> parseDecimal(const QString& text)
{
    QLocale locale; // the regional settings as they are now
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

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

std::optional<CardInputRefusal> checkGamesPrice(const QString& text)
{
    const std::optional<double> games = parseDecimal(text);
    if (!games)
        return platform(notValidFloatText(text));
    if (!gamesTariffInRange(*games))
        return CardInputRefusal{inputErrorText, false, false};
    return std::nullopt;
}

std::variant<CardOrder, CardInputRefusal> checkCardOrder(const CardOrderInputs& in)
{
    if (auto refusal = checkGamesPrice(in.gamesPrice))
        return *refusal;
    const double games = *parseDecimal(in.gamesPrice);
    const std::optional<int> count = parseInteger(in.count);
    if (!count)
        return platform(notValidIntegerText(in.count));
    if (!cardCountInRange(*count))
        return CardInputRefusal{cardCountOutOfRangeText, false, true};
    if (!in.tableOpen)
        return platform(closedDatasetText);
    CardOrder order{{in.category, in.kind, games}, *count};
    if (in.kind == CardKind::Internet) {
        // Checked before the first card, so a bad price leaves no card half made.
        const std::optional<double> internet = parseDecimal(in.internetPrice);
        if (!internet)
            return platform(notValidFloatText(in.internetPrice));
        order.spec.pricePerMinute = *internet;
    }
    return order;
}

} // namespace quendrix
