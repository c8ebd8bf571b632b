#pragma once

#include <QString>

namespace quendrix {

// The one message of every failed slot command.
inline const QString connectionFailureText =
    QStringLiteral("الإتصال غير قائم حاليا مع الجهاز المطلوب");
// Minutes or tariff that cannot make a block.
inline const QString inputErrorText = QStringLiteral("يوجد خطأ في إدخال البيانات");

// An opening counted as failed (no answer in time) reached the station after
// all; it was closed again, nothing booked. %1: the station.
inline const QString lateOpeningClosedText =
    QStringLiteral("وصل أمر الفتح إلى الجهاز %1 متأخرا، فأعيد إغلاقه ولم يسجل له أي وقت");

} // namespace quendrix
