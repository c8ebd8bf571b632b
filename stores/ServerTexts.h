#pragma once

#include "ShownText.h"

#include <QCoreApplication>
#include <QString>

// Every text QuendrixServer shows or stores, in one place; the Card program
// shows the card texts from here too. A shown text is its English source in
// the translation context "Server" (ShownText.h); its Arabic, stray spaces
// included, is the system's own, in translations/quendrix_ar.ts. What is
// stored (the ledger, the card tables) is never translated: see "Stored words"
// below. The platform's texts are in PlatformTexts.h.
namespace quendrix {

inline const QString& serverText(const char* source)
{
    return shownText("Server", source);
}
// A source text the context holds twice, told apart (QT_TRANSLATE_NOOP3).
inline const QString& serverText(SourceText text)
{
    return shownText("Server", text.source, text.disambiguation);
}

// Stored words: the usage kinds as the ledger and the card tables hold them,
// the same bytes whatever the language of the windows (UsageKind.h).
inline const QString storedGamesWord = QStringLiteral("ألعاب");
inline const QString storedInternetWord = QStringLiteral("أنترنيت");

// Words of several windows.
inline const QString& gamesText = serverText(QT_TRANSLATE_NOOP("Server", "Games"));
inline const QString& internetText = serverText(QT_TRANSLATE_NOOP("Server", "Internet"));
inline const QString& closeText = serverText(QT_TRANSLATE_NOOP("Server", "Close"));
inline const QString& changeText = serverText(QT_TRANSLATE_NOOP("Server", "Change"));
inline const QString& tariffPerMinuteText =
    serverText(QT_TRANSLATE_NOOP("Server", "Tariff per minute"));
inline const QString& minuteText = serverText(QT_TRANSLATE_NOOP("Server", "minute"));
inline const QString& kindText = serverText(QT_TRANSLATE_NOOP("Server", "Kind"));
inline const QString& cardNumberText = serverText(QT_TRANSLATE_NOOP("Server", "Card number"));
inline const QString& cardGeneratorText = serverText(QT_TRANSLATE_NOOP("Server", "Card generator"));
inline const QString& centralControlText =
    serverText(QT_TRANSLATE_NOOP("Server", "Central control"));
inline const QString& refreshText = serverText(QT_TRANSLATE_NOOP("Server", "Refresh"));
inline const QString& timeLeftText = serverText(QT_TRANSLATE_NOOP("Server", "Time left"));

// Messages of more than one window.
// Minutes, a tariff or a card order that cannot be used.
inline const QString& inputErrorText =
    serverText(QT_TRANSLATE_NOOP("Server", "There is an error in the data entered"));
inline const QString& savedText = serverText(QT_TRANSLATE_NOOP("Server", "Saved successfully"));

// The mode chooser.
inline const QString& chooseWorkingText =
    serverText(QT_TRANSLATE_NOOP("Server", "Choose the working mode"));
inline const QString& timedWorkingText =
    serverText(QT_TRANSLATE_NOOP3("Server", "Central control", "the mode chooser"));
inline const QString& cardWorkingText = serverText(QT_TRANSLATE_NOOP("Server", "Card"));

// The first start in a folder with no server tree.
//: %1: the folder.
inline const QString& noServerTreeText = serverText(
    QT_TRANSLATE_NOOP("Server", "There is no server installation in this folder:\n%1\nDo you want "
                                "to create a new installation in it?"));
inline const QString& serverTreeFailedText =
    serverText(QT_TRANSLATE_NOOP("Server", "The server installation could not be created:\n%1"));

// The station board.
// Head office, in one small place on the board: in step, or how many rows
// wait and since when.
inline const QString& headOfficeInStepText =
    serverText(QT_TRANSLATE_NOOP("Server", "Head office: up to date"));
//: %1: the rows; %2: the moment, or the text below.
inline const QString& headOfficeWaitingText =
    serverText(QT_TRANSLATE_NOOP("Server", "Head office: rows waiting to be sent: %1, since %2"));
inline const QString& headOfficeSinceStartText =
    serverText(QT_TRANSLATE_NOOP("Server", "the program's start"));
inline const QString& stationNameHeaderText =
    serverText(QT_TRANSLATE_NOOP("Server", "Station name"));
inline const QString& stateHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "State"));
inline const QString& stationControlHeaderText =
    serverText(QT_TRANSLATE_NOOP("Server", "Station control"));
inline const QString& runPerMinuteHeaderText =
    serverText(QT_TRANSLATE_NOOP("Server", "Run/minutes"));
inline const QString& shutDownText = serverText(QT_TRANSLATE_NOOP("Server", "Shut down"));
inline const QString& logOffText = serverText(QT_TRANSLATE_NOOP("Server", "Log off"));
inline const QString& closeClientText =
    serverText(QT_TRANSLATE_NOOP("Server", "Close the protection program"));
inline const QString& openText = serverText(QT_TRANSLATE_NOOP("Server", "Open"));
inline const QString& timeStopText = serverText(QT_TRANSLATE_NOOP("Server", "Stop time"));

// The slot commands.
// The one message of every failed slot command.
inline const QString& connectionFailureText = serverText(
    QT_TRANSLATE_NOOP("Server", "There is no connection with the requested station at the moment"));
// An opening counted as failed (no answer in time) reached the station after
// all; it was closed again, nothing booked.
//: %1: the station.
inline const QString& lateOpeningClosedText =
    serverText(QT_TRANSLATE_NOOP("Server", "The opening order reached station %1 late, so it was "
                                           "closed again and no time was booked for it"));

// A station name that could change what a path names.
//: %1: the name.
inline const QString& notAComputerNameText =
    serverText(QT_TRANSLATE_NOOP("Server", "\"%1\" is not a computer name"));

// The journal of running blocks, read at start.
inline const QString& journalUnreadableText = serverText(QT_TRANSLATE_NOOP(
    "Server", "The journal of running times could not be read, so no time was resumed"));
inline const QString& journalNewerText =
    serverText(QT_TRANSLATE_NOOP("Server", "The journal of running times is from a newer version "
                                           "of this program, so no time was resumed"));
inline const QString& journalDamagedText = serverText(
    QT_TRANSLATE_NOOP("Server", "The journal of running times is damaged, so no time was resumed"));
inline const QString& journalCutText = serverText(QT_TRANSLATE_NOOP(
    "Server",
    "The journal of running times is incomplete, so only its complete lines were resumed"));
//: %1: the line number.
inline const QString& journalBadLineText = serverText(QT_TRANSLATE_NOOP(
    "Server", "Line %1 of the journal of running times is not valid, so it was not resumed"));
//: %1: the station; %2 minutes and %3 seconds were left.
inline const QString& journalClockBehindText = serverText(
    QT_TRANSLATE_NOOP("Server", "The server's clock is behind the last recorded time of station "
                                "%1, so its time was not resumed (%2 min and %3 s were left)"));
inline const QString& journalStationMovedText =
    serverText(QT_TRANSLATE_NOOP("Server", "Station %1 is no longer in its place in the list of "
                                           "stations, so its remaining time was ended"));
inline const QString& openNotConfirmedText = serverText(QT_TRANSLATE_NOOP(
    "Server", "The opening of station %1 was not confirmed before the program stopped, so no time "
              "was booked for it and it is being closed again"));
inline const QString& endNotConfirmedText =
    serverText(QT_TRANSLATE_NOOP("Server", "The end of station %1's time was not confirmed before "
                                           "the program stopped, so the end was sent to it again"));

// The central control window and its grids.
inline const QString& recountText = serverText(QT_TRANSLATE_NOOP("Server", "Recount"));
inline const QString& dateHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Date"));
inline const QString& totalHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Total"));
inline const QString& startHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Start"));
inline const QString& durationHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Run time"));
inline const QString& amountHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Amount"));
inline const QString& computerHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Computer name"));

// The reports window and its tables.
inline const QString& reportsText = serverText(QT_TRANSLATE_NOOP("Server", "Reports"));
inline const QString& fromText = serverText(QT_TRANSLATE_NOOP("Server", "From"));
inline const QString& toText = serverText(QT_TRANSLATE_NOOP("Server", "To"));
inline const QString& showText = serverText(QT_TRANSLATE_NOOP("Server", "Show"));
inline const QString& takingsPerDayText =
    serverText(QT_TRANSLATE_NOOP("Server", "Takings per day"));
inline const QString& perKindText = serverText(QT_TRANSLATE_NOOP("Server", "By kind"));
inline const QString& perStationText = serverText(QT_TRANSLATE_NOOP("Server", "By station"));
inline const QString& takingsPerKindText =
    serverText(QT_TRANSLATE_NOOP("Server", "Takings by kind"));
inline const QString& takingsPerStationText =
    serverText(QT_TRANSLATE_NOOP("Server", "Takings by station"));
inline const QString& eventsLogText = serverText(QT_TRANSLATE_NOOP("Server", "Events log"));
// The reports window's choice of cafés, when a head office is set.
inline const QString& cafesText = serverText(QT_TRANSLATE_NOOP("Server", "Cafés:"));
inline const QString& thisCafeText = serverText(QT_TRANSLATE_NOOP("Server", "This café"));
inline const QString& allCafesText = serverText(QT_TRANSLATE_NOOP("Server", "All cafés"));
inline const QString& perCafeText = serverText(QT_TRANSLATE_NOOP("Server", "By café"));
inline const QString& takingsPerCafeText =
    serverText(QT_TRANSLATE_NOOP("Server", "Takings by café"));
inline const QString& cafeHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Café"));
inline const QString& readingHeadOfficeText =
    serverText(QT_TRANSLATE_NOOP("Server", "Reading head office..."));
//: %1: why, as the database says it.
inline const QString& headOfficeUnreadText =
    serverText(QT_TRANSLATE_NOOP("Server", "Head office could not be read: %1"));
inline const QString& stationFilterText = serverText(QT_TRANSLATE_NOOP("Server", "Station:"));
inline const QString& eventFilterText = serverText(QT_TRANSLATE_NOOP("Server", "Event:"));
inline const QString& allText = serverText(QT_TRANSLATE_NOOP("Server", "All"));
inline const QString& exportCsvText = serverText(QT_TRANSLATE_NOOP("Server", "Export CSV"));
inline const QString& saveReportPdfText = serverText(QT_TRANSLATE_NOOP("Server", "Save PDF"));
inline const QString& saveAsText = serverText(QT_TRANSLATE_NOOP("Server", "Save as"));
inline const QString& blocksHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Blocks"));
inline const QString& minutesHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Minutes"));
inline const QString& timeHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Time"));
inline const QString& slotHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Station"));
inline const QString& eventHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Event"));
inline const QString& noteHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Note"));
// Between the items of a list in a line of text.
inline const QString& listSeparatorText = serverText(QT_TRANSLATE_NOOP("Server", ", "));
//: %1: the amount, %2: the blocks, %3: the minutes.
inline const QString& reportTotalsText =
    serverText(QT_TRANSLATE_NOOP("Server", "Total: %1, blocks: %2, minutes: %3"));
// Day keys whose date nothing tells.
//: %1: the keys, %2: their amount.
inline const QString& undatedDaysText =
    serverText(QT_TRANSLATE_NOOP("Server", "Days whose date could not be read: %1, amount %2"));
// count: how many events are shown; plural forms in every catalogue.
inline QString eventsCutText(int count)
{
    return QCoreApplication::translate(
        "Server", "Showing only the first %n events; choose a shorter range", nullptr, count);
}
//: %1, %2: the first and the last day.
inline const QString& dateRangeText = serverText(QT_TRANSLATE_NOOP("Server", "From %1 to %2"));
inline const QString& endBeforeStartText =
    serverText(QT_TRANSLATE_NOOP("Server", "The end date is before the start date"));
inline const QString& noTableRowsText =
    serverText(QT_TRANSLATE_NOOP("Server", "The table has no rows"));

// The kinds of the events log, as the reports show them.
inline const QString& bookedEventText = serverText(QT_TRANSLATE_NOOP("Server", "Amount booked"));
inline const QString& bookingFailedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Booking failed"));
inline const QString& endedEventText = serverText(QT_TRANSLATE_NOOP("Server", "Time ended"));
inline const QString& stationLostEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Connection to the station lost"));
inline const QString& lateResolvedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Unconfirmed opening settled"));
inline const QString& resumedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Resumed after a restart"));
inline const QString& endedAtStartEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Ended at start-up"));
inline const QString& tariffChangedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Tariff changed"));
inline const QString& recountEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Totals recounted"));
inline const QString& cardBatchEventText = serverText(QT_TRANSLATE_NOOP("Server", "Cards created"));
inline const QString& cardUsedEventText = serverText(QT_TRANSLATE_NOOP("Server", "Card used"));
inline const QString& cardRefusedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Card refused"));
inline const QString& cardWaitingText =
    serverText(QT_TRANSLATE_NOOP("Server", "Too many wrong card numbers: this station must wait"));
inline const QString& cardReturnedEventText =
    serverText(QT_TRANSLATE_NOOP("Server", "Card minutes returned"));

// The notes of the events log: stored with each event, so never translated.
// %1 minutes and %2 seconds a block had left.
inline const QString timeLeftNoteText = QStringLiteral("المتبقي %1:%2");
inline const QString openedLateNoteText = QStringLiteral("فتح الجهاز متأخرا ثم أغلق");
inline const QString notOpenedNoteText = QStringLiteral("لم يفتح الجهاز");
// %1, %4: the kinds; %2, %5: the old tariffs; %3, %6: the new ones.
inline const QString tariffChangeNoteText = QStringLiteral("%1 من %2 إلى %3، %4 من %5 إلى %6");
// %1: the cards, %2: their minutes, %3: their kind, %4: the price of a minute.
inline const QString cardBatchNoteText = QStringLiteral("%1 بطاقة، %2 دقيقة، %3، %4 للدقيقة");

// The card generator, its grid and the card list.
inline const QString& cardCountOutOfRangeText = serverText(
    QT_TRANSLATE_NOOP("Server", "The number entered is greater than 1000 or less than 1"));
inline const QString& createCardsText = serverText(QT_TRANSLATE_NOOP("Server", "Create new cards"));
inline const QString& newCardCountText =
    serverText(QT_TRANSLATE_NOOP("Server", "Number of new cards"));
inline const QString& cardCategoryText = serverText(QT_TRANSLATE_NOOP("Server", "Card category"));
inline const QString& quarterHourText =
    serverText(QT_TRANSLATE_NOOP("Server", "Quarter of an hour"));
inline const QString& halfHourText = serverText(QT_TRANSLATE_NOOP("Server", "Half an hour"));
inline const QString& hourText = serverText(QT_TRANSLATE_NOOP("Server", "Hour"));
inline const QString& twoHoursText = serverText(QT_TRANSLATE_NOOP("Server", "Two hours"));
inline const QString& cardKindText = serverText(QT_TRANSLATE_NOOP("Server", "Card kind"));
inline const QString& printText = serverText(QT_TRANSLATE_NOOP("Server", "Print"));
// The state of a card nobody has used yet, as the card table stores it.
inline const QString unusedCardText = QStringLiteral("غير مستخدم");
// The states of a card as the windows show them (stored: CardRedemption.h).
inline const QString& cardUnusedShownText = serverText(QT_TRANSLATE_NOOP("Server", "Unused"));
inline const QString& cardInUseShownText = serverText(QT_TRANSLATE_NOOP("Server", "In use"));
inline const QString& cardUsedUpShownText = serverText(QT_TRANSLATE_NOOP("Server", "Used up"));
inline const QString& serialHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Serial"));
inline const QString& categoryMinutesHeaderText =
    serverText(QT_TRANSLATE_NOOP("Server", "Card category/min"));
inline const QString& cardStateHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Card state"));
inline const QString& remainingTimeHeaderText =
    serverText(QT_TRANSLATE_NOOP("Server", "Time remaining"));
inline const QString& priceHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Price"));
inline const QString& dateOfUseHeaderText = serverText(QT_TRANSLATE_NOOP("Server", "Date of use"));
inline const QString& durationText = serverText(QT_TRANSLATE_NOOP("Server", "Duration"));
inline const QString& numberText = serverText(QT_TRANSLATE_NOOP("Server", "Number"));
inline const QString& cardListTitleText = serverText(QT_TRANSLATE_NOOP("Server", "Card list"));
inline const QString& savePdfText = serverText(QT_TRANSLATE_NOOP("Server", "Save as PDF"));
inline const QString& printedText = serverText(QT_TRANSLATE_NOOP("Server", "Printed "));
inline const QString& pageText = serverText(QT_TRANSLATE_NOOP("Server", "Page "));
inline const QString& noCardsText =
    serverText(QT_TRANSLATE_NOOP("Server", "The card list has no cards"));
inline const QString& listNotDrawnText =
    serverText(QT_TRANSLATE_NOOP("Server", "The card list could not be drawn"));

} // namespace quendrix
