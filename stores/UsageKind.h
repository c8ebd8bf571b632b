#pragma once

#include "ServerTexts.h"

namespace quendrix {

// What a block of minutes or a card is used for.
enum class UsageKind { Games, Internet };

// The stored word of a kind, in the ledger and in the card table: "ألعاب" or
// "أنترنيت" in every language; the windows show gamesText and internetText.
inline QString usageKindText(UsageKind kind)
{
    return kind == UsageKind::Games ? storedGamesWord : storedInternetWord;
}

// A stored kind as a person reads it, in the window's language; a word this
// release does not know is shown as stored.
inline QString shownKindText(const QString& stored)
{
    if (stored == storedGamesWord)
        return gamesText;
    if (stored == storedInternetWord)
        return internetText;
    return stored;
}

} // namespace quendrix
