#pragma once

#include <QString>

namespace quendrix::station::texts {

// The station's own Arabic sentences.
inline const QString locked = QStringLiteral("هذا الجهاز مقفل");
inline const QString seeCounter = QStringLiteral("الرجاء مراجعة المحاسب لفتح الجهاز");
inline const QString timeLeft = QStringLiteral("الوقت المتبقي");
inline const QString fiveMinutesLeft = QStringLiteral("بقيت خمس دقائق");
inline const QString oneMinuteLeft = QStringLiteral("بقيت دقيقة واحدة");
inline const QString powerOffFailed = QStringLiteral("تعذر إيقاف تشغيل الجهاز");
inline const QString logOffFailed = QStringLiteral("تعذر تسجيل الخروج");
inline const QString orderNotCleared =
    QStringLiteral("تعذر تنفيذ أمر المخدم: لا يمكن الكتابة في ملف الأوامر");

} // namespace quendrix::station::texts
