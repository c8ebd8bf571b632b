#pragma once

#include "LedgerEvent.h"

#include <QString>

namespace quendrix {

// The free text of some events, in the owner's words.

// "المتبقي 12:30": the time a block had left.
QString timeLeftNote(int secondsLeft);
// How an opening whose outcome was unknown was settled: the station had
// opened after all and was closed again, or it had not opened.
QString lateResolvedNote(bool wasOpen);
// "ألعاب من 0.5 إلى 0.75، أنترنيت من 0.5 إلى 0.5": old and new tariffs as typed.
QString tariffChangeNote(const QString& oldGames, const QString& oldInternet, const QString& games,
                         const QString& internet);
// "50 بطاقة، 30 دقيقة، ألعاب، 0.5 للدقيقة".
QString cardBatchNote(int count, int categoryMinutes, const QString& kindWord,
                      const QString& pricePerMinute);

class EventLog;

// The event of a batch of cards made: minutes holds the card's minutes.
LedgerEvent cardBatchEvent(const EventLog& log, int made, int categoryMinutes,
                           const QString& kindWord, const QString& pricePerMinute);

} // namespace quendrix
