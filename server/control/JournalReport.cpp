/*
 * Turns what went wrong while reading the journal, and what the resume plan ends or closes, into
 * one text for the operator. Reading problems come first, in their own order, then the plan's
 * actions; a block that simply resumes adds no line. An empty text means there is nothing to tell,
 * and JournalKeeper then shows no message.
 */
#include "JournalReport.h"

namespace quendrix {

namespace {

QString problemText(const JournalProblem& p)
{
    using Kind = JournalProblem::Kind;
    switch (p.kind) {
    case Kind::Unreadable:
        return QStringLiteral("تعذرت قراءة سجل الأوقات الجارية، فلم يستأنف أي وقت");
    case Kind::NewerVersion:
        return QStringLiteral(
            "سجل الأوقات الجارية من إصدار أحدث من هذا البرنامج، فلم يستأنف أي وقت");
    case Kind::NoHeader:
        return QStringLiteral("سجل الأوقات الجارية تالف، فلم يستأنف أي وقت");
    case Kind::Truncated:
        return QStringLiteral("سجل الأوقات الجارية ناقص، فلم يستأنف منه إلا الأسطر الكاملة");
    case Kind::BadLine:
    case Kind::DuplicateSlot:
        return QStringLiteral("السطر %1 من سجل الأوقات الجارية غير صالح، فلم يستأنف").arg(p.line);
    case Kind::FromTheFuture:
        // The entry may be absent, so the name falls back to empty and the numbers to 0.
        return QStringLiteral(
                   "ساعة الجهاز الخادم أقدم من آخر تسجيل لوقت الجهاز %1، فلم يستأنف وقته "
                   "(كان المتبقي %2 دقيقة و %3 ثانية)")
            .arg(p.entry ? p.entry->station : QString())
            .arg(p.entry ? p.entry->minutes : 0)
            .arg(p.entry ? p.entry->seconds : 0);
    }
    return {};
}

} // namespace

QString journalReport(const JournalReading& reading, const ResumePlan& plan)
{
    QStringList lines;
    for (const JournalProblem& p : reading.problems)
        lines << problemText(p);
    for (const ResumeAction& a : plan.actions) {
        if (a.kind == ResumeAction::Kind::EndElsewhere) {
            lines << QStringLiteral(
                         "لم يعد الجهاز %1 في مكانه من قائمة الأجهزة، فأنهي وقته المتبقي")
                         .arg(a.station);
        } else if (a.kind == ResumeAction::Kind::Close && a.writeStation) {
            // A close is told only when it is also written to the station; owed picks the wording,
            // unconfirmed opening or unconfirmed end.
            lines << (a.owed == PendingClose::Kind::Opening
                          ? QStringLiteral("لم يتأكد فتح الجهاز %1 قبل توقف البرنامج، فلم يسجل "
                                           "له أي وقت ويعاد إغلاقه")
                          : QStringLiteral("لم يتأكد إنهاء وقت الجهاز %1 قبل توقف البرنامج، "
                                           "فأعيد إرسال الإنهاء إليه"))
                         .arg(a.station);
        }
    }
    // Equal sentences, such as two EndElsewhere actions for one station, appear once, at the first
    // one's place.
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

} // namespace quendrix
