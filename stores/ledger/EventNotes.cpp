/*
 * Fills text templates for the notes of events; cardBatchEvent also puts its note into a freshly
 * stamped event, which the caller still has to record.
 */
#include "EventNotes.h"

#include "ChargeBooking.h"
#include "EventLog.h"
#include "ServerTexts.h"

namespace quendrix {

QString timeLeftNote(int secondsLeft)
{
    // 750 seconds become 12 and 30, 65 become 1 and 05; a negative rest counts as 0.
    const int left = std::max(0, secondsLeft);
    return timeLeftNoteText.arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString lateResolvedNote(bool wasOpen)
{
    return wasOpen ? openedLateNoteText : notOpenedNoteText;
}

QString tariffChangeNote(const QString& oldGames, const QString& oldInternet, const QString& games,
                         const QString& internet)
{
    // All six go into one arg call, so a percent sign in a typed tariff is not taken for a
    // placeholder.
    return tariffChangeNoteText.arg(usageKindText(UsageKind::Games), oldGames, games,
                                    usageKindText(UsageKind::Internet), oldInternet, internet);
}

QString cardBatchNote(int count, int categoryMinutes, const QString& kindWord,
                      const QString& pricePerMinute)
{
    return cardBatchNoteText.arg(count).arg(categoryMinutes).arg(kindWord, pricePerMinute);
}

LedgerEvent cardBatchEvent(const EventLog& log, int made, int categoryMinutes,
                           const QString& kindWord, const QString& pricePerMinute)
{
    LedgerEvent event = log.stamped(EventKind::CardBatch);
    event.minutes = categoryMinutes;
    event.text = cardBatchNote(made, categoryMinutes, kindWord, pricePerMinute);
    return event;
}

} // namespace quendrix
