#pragma once

#include <QString>

// Every text QuendrixServer shows or stores, in one place; the Card program
// shows the card texts from here too. Spellings, stray spaces included, are
// the system's own. The platform's texts are in PlatformTexts.h.
namespace quendrix {

// Words of several windows and what the ledger and the card tables store.
inline const QString gamesText = QStringLiteral("ألعاب");
inline const QString internetText = QStringLiteral("أنترنيت");
inline const QString closeText = QStringLiteral("إغلاق");
inline const QString changeText = QStringLiteral("تغيير");
inline const QString tariffPerMinuteText = QStringLiteral("التعرفة لكل دقيقة");
inline const QString minuteText = QStringLiteral("دقيقة");
inline const QString kindText = QStringLiteral("النوع");
inline const QString cardNumberText = QStringLiteral("رقم البطاقة");
inline const QString cardGeneratorText = QStringLiteral("منشئ البطاقات");
inline const QString centralControlText = QStringLiteral("التحكم المركزي");
inline const QString refreshText = QStringLiteral("تحديث");
inline const QString timeLeftText = QStringLiteral("الوقت المتبقي");

// Messages of more than one window.
// Minutes, a tariff or a card order that cannot be used.
inline const QString inputErrorText = QStringLiteral("يوجد خطأ في إدخال البيانات");
inline const QString savedText = QStringLiteral("تم التخزين بنجاح");

// The mode chooser.
inline const QString chooseWorkingText = QStringLiteral("إختر نظام العمل ؟");
inline const QString timedWorkingText = QStringLiteral(" التحكم المركزي");
inline const QString cardWorkingText = QStringLiteral("البطاقة");

// The first start in a folder with no server tree. %1: the folder; the error.
inline const QString noServerTreeText = QStringLiteral("لا يوجد تثبيت للخادم في هذا المجلد:\n%1\n"
                                                       "هل تريد إنشاء تثبيت جديد فيه؟");
inline const QString serverTreeFailedText = QStringLiteral("تعذّر إنشاء تثبيت الخادم:\n%1");

// The station board.
// Head office, in one small place on the board: in step, or how many rows
// wait and since when (%1 the rows, %2 the moment or the text below).
inline const QString headOfficeInStepText = QStringLiteral("المكتب الرئيسي: محدَّث");
inline const QString headOfficeWaitingText =
    QStringLiteral("المكتب الرئيسي: %1 سجل بانتظار الإرسال منذ %2");
inline const QString headOfficeSinceStartText = QStringLiteral("بدء البرنامج");
inline const QString stationNameHeaderText = QStringLiteral("اسم الجهاز");
inline const QString stateHeaderText = QStringLiteral("الحالة");
inline const QString stationControlHeaderText = QStringLiteral("التحكم بالجهاز");
inline const QString runPerMinuteHeaderText = QStringLiteral("تشغيل/دقيقة");
inline const QString shutDownText = QStringLiteral("إيقاف التشغيل");
inline const QString logOffText = QStringLiteral("تسجيل خروج ");
inline const QString closeClientText = QStringLiteral("إغلاق برنامج الحماية");
inline const QString openText = QStringLiteral("فتح");
inline const QString timeStopText = QStringLiteral("ايقاف الوقت");

// The slot commands.
// The one message of every failed slot command.
inline const QString connectionFailureText =
    QStringLiteral("الإتصال غير قائم حاليا مع الجهاز المطلوب");
// An opening counted as failed (no answer in time) reached the station after
// all; it was closed again, nothing booked. %1: the station.
inline const QString lateOpeningClosedText =
    QStringLiteral("وصل أمر الفتح إلى الجهاز %1 متأخرا، فأعيد إغلاقه ولم يسجل له أي وقت");

// A station name that could change what a path names; %1: the name.
inline const QString notAComputerNameText = QStringLiteral("\"%1\" is not a computer name");

// The journal of running blocks, read at start. %1: the station.
inline const QString journalUnreadableText =
    QStringLiteral("تعذرت قراءة سجل الأوقات الجارية، فلم يستأنف أي وقت");
inline const QString journalNewerText =
    QStringLiteral("سجل الأوقات الجارية من إصدار أحدث من هذا البرنامج، فلم يستأنف أي وقت");
inline const QString journalDamagedText =
    QStringLiteral("سجل الأوقات الجارية تالف، فلم يستأنف أي وقت");
inline const QString journalCutText =
    QStringLiteral("سجل الأوقات الجارية ناقص، فلم يستأنف منه إلا الأسطر الكاملة");
// %1: the line number.
inline const QString journalBadLineText =
    QStringLiteral("السطر %1 من سجل الأوقات الجارية غير صالح، فلم يستأنف");
// %2 minutes and %3 seconds were left.
inline const QString journalClockBehindText =
    QStringLiteral("ساعة الجهاز الخادم أقدم من آخر تسجيل لوقت الجهاز %1، فلم يستأنف وقته "
                   "(كان المتبقي %2 دقيقة و %3 ثانية)");
inline const QString journalStationMovedText =
    QStringLiteral("لم يعد الجهاز %1 في مكانه من قائمة الأجهزة، فأنهي وقته المتبقي");
inline const QString openNotConfirmedText =
    QStringLiteral("لم يتأكد فتح الجهاز %1 قبل توقف البرنامج، فلم يسجل له أي وقت ويعاد إغلاقه");
inline const QString endNotConfirmedText =
    QStringLiteral("لم يتأكد إنهاء وقت الجهاز %1 قبل توقف البرنامج، فأعيد إرسال الإنهاء إليه");

// The central control window and its grids.
inline const QString recountText = QStringLiteral("إحتساب ");
inline const QString dateHeaderText = QStringLiteral("التاريخ");
inline const QString totalHeaderText = QStringLiteral("المجموع");
inline const QString startHeaderText = QStringLiteral("بداية التشغيل");
inline const QString durationHeaderText = QStringLiteral("مدة التشغيل");
inline const QString amountHeaderText = QStringLiteral("المبلغ");
inline const QString computerHeaderText = QStringLiteral("اسم الكومبيوتر");

// The reports window and its tables.
inline const QString reportsText = QStringLiteral("التقارير");
inline const QString fromText = QStringLiteral("من");
inline const QString toText = QStringLiteral("إلى");
inline const QString showText = QStringLiteral("عرض");
inline const QString takingsPerDayText = QStringLiteral("المبالغ اليومية");
inline const QString perKindText = QStringLiteral("حسب النوع");
inline const QString perStationText = QStringLiteral("حسب الجهاز");
inline const QString takingsPerKindText = QStringLiteral("المبالغ حسب النوع");
inline const QString takingsPerStationText = QStringLiteral("المبالغ حسب الجهاز");
inline const QString eventsLogText = QStringLiteral("سجل الأحداث");
inline const QString stationFilterText = QStringLiteral("الجهاز:");
inline const QString eventFilterText = QStringLiteral("الحدث:");
inline const QString allText = QStringLiteral("الكل");
inline const QString exportCsvText = QStringLiteral("تصدير CSV");
inline const QString saveReportPdfText = QStringLiteral("حفظ PDF");
inline const QString saveAsText = QStringLiteral("حفظ باسم");
inline const QString blocksHeaderText = QStringLiteral("عدد الأوقات");
inline const QString minutesHeaderText = QStringLiteral("الدقائق");
inline const QString timeHeaderText = QStringLiteral("الوقت");
inline const QString slotHeaderText = QStringLiteral("الجهاز");
inline const QString eventHeaderText = QStringLiteral("الحدث");
inline const QString noteHeaderText = QStringLiteral("ملاحظة");
// Between the items of a list in a line of text.
inline const QString listSeparatorText = QStringLiteral("، ");
// %1: the amount, %2: the blocks, %3: the minutes.
inline const QString reportTotalsText = QStringLiteral("المجموع: %1، عدد الأوقات: %2، الدقائق: %3");
// Day keys whose date nothing tells; %1: the keys, %2: their amount.
inline const QString undatedDaysText = QStringLiteral("أيام لم يقرأ تاريخها: %1، المبلغ %2");
// %1: how many events are shown.
inline const QString eventsCutText = QStringLiteral("عرض أول %1 حدث فقط، اختر فترة أقصر");
// %1, %2: the first and the last day.
inline const QString dateRangeText = QStringLiteral("من %1 إلى %2");
inline const QString endBeforeStartText = QStringLiteral("تاريخ النهاية قبل تاريخ البداية");
inline const QString noTableRowsText = QStringLiteral("The table has no rows");

// The kinds of the events log, as the reports show them.
inline const QString bookedEventText = QStringLiteral("تسجيل المبلغ");
inline const QString bookingFailedEventText = QStringLiteral("فشل تسجيل المبلغ");
inline const QString endedEventText = QStringLiteral("انتهاء الوقت");
inline const QString stationLostEventText = QStringLiteral("انقطاع الاتصال بالجهاز");
inline const QString lateResolvedEventText = QStringLiteral("حسم فتح غير مؤكد");
inline const QString resumedEventText = QStringLiteral("استئناف بعد إعادة التشغيل");
inline const QString endedAtStartEventText = QStringLiteral("انتهاء عند بدء التشغيل");
inline const QString tariffChangedEventText = QStringLiteral("تغيير التعرفة");
inline const QString recountEventText = QStringLiteral("إحتساب المجاميع");
inline const QString cardBatchEventText = QStringLiteral("إنشاء بطاقات");

// The notes of the events log.
// %1 minutes and %2 seconds a block had left.
inline const QString timeLeftNoteText = QStringLiteral("المتبقي %1:%2");
inline const QString openedLateNoteText = QStringLiteral("فتح الجهاز متأخرا ثم أغلق");
inline const QString notOpenedNoteText = QStringLiteral("لم يفتح الجهاز");
// %1, %4: the kinds; %2, %5: the old tariffs; %3, %6: the new ones.
inline const QString tariffChangeNoteText = QStringLiteral("%1 من %2 إلى %3، %4 من %5 إلى %6");
// %1: the cards, %2: their minutes, %3: their kind, %4: the price of a minute.
inline const QString cardBatchNoteText = QStringLiteral("%1 بطاقة، %2 دقيقة، %3، %4 للدقيقة");

// The card generator, its grid and the card list.
inline const QString cardCountOutOfRangeText =
    QStringLiteral("الرقم المدخل أكبر من 1000 أو أصغر من 1");
inline const QString createCardsText = QStringLiteral("إنشاء بطاقات جديدة");
inline const QString newCardCountText = QStringLiteral("عدد البطاقات الجديدة");
inline const QString cardCategoryText = QStringLiteral("فئة البطاقة");
inline const QString quarterHourText = QStringLiteral("ربع ساعة");
inline const QString halfHourText = QStringLiteral("نصف ساعة");
inline const QString hourText = QStringLiteral("ساعة");
inline const QString twoHoursText = QStringLiteral("ساعتان");
inline const QString cardKindText = QStringLiteral("نوع البطاقة");
inline const QString printText = QStringLiteral("طباعة");
// The state of a card nobody has used yet.
inline const QString unusedCardText = QStringLiteral("غير مستخدم");
inline const QString serialHeaderText = QStringLiteral("تسلسل");
inline const QString categoryMinutesHeaderText = QStringLiteral("فئة البطاقة/د");
inline const QString cardStateHeaderText = QStringLiteral("وضع البطاقة");
inline const QString remainingTimeHeaderText = QStringLiteral("الزمن المتبقي ");
inline const QString priceHeaderText = QStringLiteral("الثمن");
inline const QString dateOfUseHeaderText = QStringLiteral("تاريخ الإستخدام");
inline const QString durationText = QStringLiteral("المدة");
inline const QString numberText = QStringLiteral("الرقم");
inline const QString cardListTitleText = QStringLiteral("Card list");
inline const QString savePdfText = QStringLiteral("Save as PDF");
inline const QString printedText = QStringLiteral("Printed ");
inline const QString pageText = QStringLiteral("Page ");
inline const QString noCardsText = QStringLiteral("The card list has no cards");
inline const QString listNotDrawnText = QStringLiteral("The card list could not be drawn");

} // namespace quendrix
