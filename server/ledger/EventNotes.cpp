/*
 * Builds the Arabic note texts for events, and the ready-stamped event for a batch of cards.
 */
#include "EventNotes.h"

#include "ChargeBooking.h"
#include "EventLog.h"

namespace quendrix {

QString timeLeftNote(int secondsLeft)
{
    // Time already run out shows as 0:00. Minutes do not wrap into hours: 3725 seconds give 62:05.
    const int left = std::max(0, secondsLeft);
    return QStringLiteral("المتبقي %1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
}

QString lateResolvedNote(bool wasOpen)
{
    return wasOpen ? QStringLiteral("فتح الجهاز متأخرا ثم أغلق") : QStringLiteral("لم يفتح الجهاز");
}

QString tariffChangeNote(const QString& oldGames, const QString& oldInternet, const QString& games,
                         const QString& internet)
{
    // One arg call fills all six places in a single pass, so a "%1" inside a tariff text is not
    // replaced.
    return QStringLiteral("%1 من %2 إلى %3، %4 من %5 إلى %6")
        .arg(usageKindText(UsageKind::Games), oldGames, games, usageKindText(UsageKind::Internet),
             oldInternet, internet);
}

QString cardBatchNote(int count, int categoryMinutes, const QString& kindWord,
                      const QString& pricePerMinute)
{
    return QStringLiteral("%1 بطاقة، %2 دقيقة، %3، %4 للدقيقة")
        .arg(count)
        .arg(categoryMinutes)
        .arg(kindWord, pricePerMinute);
}

LedgerEvent cardBatchEvent(const EventLog& log, int made, int categoryMinutes,
                           const QString& kindWord, const QString& pricePerMinute)
{
    // Only forms the event; recording it is left to the caller.
    LedgerEvent event = log.stamped(EventKind::CardBatch);
    event.minutes = categoryMinutes;
    event.text = cardBatchNote(made, categoryMinutes, kindWord, pricePerMinute);
    return event;
}

} // namespace quendrix
