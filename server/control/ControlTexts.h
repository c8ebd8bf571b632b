#pragma once

#include "IoResult.h"

#include <QString>

namespace quendrix {

// The one message of every failed slot command.
inline const QString connectionFailureText =
    QStringLiteral("الإتصال غير قائم حاليا مع الجهاز المطلوب");
// What a failed slot command shows: the one message, and under it, when the
// station refused the server's account, who was refused where.
inline QString connectionFailureFor(const IoResult& result)
{
    return result.denied ? connectionFailureText + u'\n' + result.error : connectionFailureText;
}
// Minutes or tariff that cannot make a block.
inline const QString inputErrorText = QStringLiteral("يوجد خطأ في إدخال البيانات");

// An opening counted as failed (no answer in time) reached the station after
// all; it was closed again, nothing booked. %1: the station.
inline const QString lateOpeningClosedText =
    QStringLiteral("وصل أمر الفتح إلى الجهاز %1 متأخرا، فأعيد إغلاقه ولم يسجل له أي وقت");

} // namespace quendrix
