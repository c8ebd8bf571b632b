#pragma once

#include "ShownText.h"

#include <QString>

// Every text the station program shows: English source texts in the
// translation context "Station" (ShownText.h); their Arabic, the system's own
// sentences, is in translations/quendrix_ar.ts.
namespace quendrix::station::texts {

inline const QString& stationText(const char* source)
{
    return shownText("Station", source);
}

inline const QString& locked = stationText(QT_TRANSLATE_NOOP("Station", "This computer is locked"));
inline const QString& seeCounter =
    stationText(QT_TRANSLATE_NOOP("Station", "Please see the cashier to unlock the computer"));
// The PAM module's refusal of the customers' login while the station is locked.
inline const QString& customerLocked = stationText(
    QT_TRANSLATE_NOOP("Station", "This computer is locked. Please see the cashier to unlock it."));
// The PAM module's card prompt and its answers, in card working.
inline const QString& cardPrompt = stationText(QT_TRANSLATE_NOOP("Station", "Card number: "));
inline const QString& cardUnknown =
    stationText(QT_TRANSLATE_NOOP("Station", "Unknown card number"));
inline const QString& cardUsedUp =
    stationText(QT_TRANSLATE_NOOP("Station", "This card is used up"));
inline const QString& cardInUse =
    stationText(QT_TRANSLATE_NOOP("Station", "This card is in use on another computer"));
// %1: whole seconds (the module puts them in with printf, as %d).
inline const QString& cardWait =
    stationText(QT_TRANSLATE_NOOP("Station", "Too many wrong numbers. Try again in %1 seconds."));
inline const QString& cardNoAnswer = stationText(
    QT_TRANSLATE_NOOP("Station", "The cashier's computer does not answer. Please try again."));
inline const QString& cardBusy = stationText(
    QT_TRANSLATE_NOOP("Station", "This computer cannot take a card now. Please see the cashier."));
inline const QString& timeLeft = stationText(QT_TRANSLATE_NOOP("Station", "Time left"));
inline const QString& fiveMinutesLeft =
    stationText(QT_TRANSLATE_NOOP("Station", "Five minutes left"));
inline const QString& oneMinuteLeft = stationText(QT_TRANSLATE_NOOP("Station", "One minute left"));
inline const QString& powerOffFailed =
    stationText(QT_TRANSLATE_NOOP("Station", "The computer could not be shut down"));
inline const QString& logOffFailed = stationText(QT_TRANSLATE_NOOP("Station", "Could not log off"));
inline const QString& orderNotCleared = stationText(QT_TRANSLATE_NOOP(
    "Station", "The server's order could not be carried out: the command file cannot be written"));

} // namespace quendrix::station::texts
