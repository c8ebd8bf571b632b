#pragma once

#include "ServerTexts.h"

// The texts of the reports window's cards tab, in the context "Server" like
// every text of ServerTexts.h; a header of their own, so only the reports
// read them.
namespace quendrix {

inline const QString& cardsTabText = serverText(QT_TRANSLATE_NOOP("Server", "Cards"));
inline const QString& cardsShownText = serverText(QT_TRANSLATE_NOOP("Server", "Show:"));
inline const QString& cardsMadeText = serverText(QT_TRANSLATE_NOOP("Server", "Cards made"));
inline const QString& cardMinutesUsedText =
    serverText(QT_TRANSLATE_NOOP("Server", "Card minutes used"));
inline const QString& cardMinutesLeftText =
    serverText(QT_TRANSLATE_NOOP("Server", "Minutes still on cards"));
inline const QString& cardsHeaderText = cardsTabText;
inline const QString& valueHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Value"));
inline const QString& usesHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Uses"));
// Cards made before the card table kept the day they were made.
//: %1: how many cards.
inline const QString& cardsUndatedText =
    serverText(QT_TRANSLATE_NOOP("Server", "Cards whose day of making is not known: %1"));
//: %1: why, as the database says it.
inline const QString& cardsUnreadText =
    serverText(QT_TRANSLATE_NOOP("Server", "The card table could not be read: %1"));

} // namespace quendrix
