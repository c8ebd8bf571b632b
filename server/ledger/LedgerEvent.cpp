/*
 * Turns event kinds into code words and Arabic titles, and event times into UTC text, and reads
 * codes and times back. One static table serves all the kind functions: code and title lookups
 * index it by the enum's value, while the way back from a code goes through a hash built once from
 * the same table. A new kind therefore needs just one new entry here, at its place in the enum.
 */
#include "LedgerEvent.h"

#include <QHash>

namespace quendrix {

namespace {
struct KindNames {
    EventKind kind;
    const char* code;
    QString title;
};

const QList<KindNames>& kindNames()
{
    static const QList<KindNames> names = {
        {EventKind::Opened, "opened", QStringLiteral("فتح")},
        {EventKind::Booked, "booked", QStringLiteral("تسجيل المبلغ")},
        {EventKind::BookingFailed, "booking-failed", QStringLiteral("فشل تسجيل المبلغ")},
        {EventKind::Stopped, "stopped", QStringLiteral("ايقاف الوقت")},
        {EventKind::Ended, "ended", QStringLiteral("انتهاء الوقت")},
        {EventKind::StationLost, "station-lost", QStringLiteral("انقطاع الاتصال بالجهاز")},
        {EventKind::LateResolved, "late-resolved", QStringLiteral("حسم فتح غير مؤكد")},
        {EventKind::ShutDown, "shut-down", QStringLiteral("إيقاف التشغيل")},
        {EventKind::LogOff, "log-off", QStringLiteral("تسجيل خروج")},
        {EventKind::CloseClient, "close-client", QStringLiteral("إغلاق برنامج الحماية")},
        {EventKind::Resumed, "resumed", QStringLiteral("استئناف بعد إعادة التشغيل")},
        {EventKind::EndedAtStart, "ended-at-start", QStringLiteral("انتهاء عند بدء التشغيل")},
        {EventKind::TariffChanged, "tariff-changed", QStringLiteral("تغيير التعرفة")},
        {EventKind::Recount, "recount", QStringLiteral("إحتساب المجاميع")},
        {EventKind::CardBatch, "card-batch", QStringLiteral("إنشاء بطاقات")},
    };
    return names;
}

const KindNames& namesOf(EventKind kind)
{
    // The enum's value is the list position, so an entry out of order would give another kind's
    // code and title; the assert catches that in debug builds only.
    const KindNames& names = kindNames().at(int(kind));
    Q_ASSERT(names.kind == kind); // the list follows the enum's order
    return names;
}
} // namespace

const QList<EventKind>& allEventKinds()
{
    static const QList<EventKind> kinds = [] {
        QList<EventKind> all;
        for (const KindNames& n : kindNames())
            all.append(n.kind);
        return all;
    }();
    return kinds;
}

QString eventKindCode(EventKind kind)
{
    return QString::fromLatin1(namesOf(kind).code);
}

std::optional<EventKind> eventKindFromCode(const QString& code)
{
    static const QHash<QString, EventKind> byCode = [] {
        QHash<QString, EventKind> map;
        for (const KindNames& n : kindNames())
            map.insert(QString::fromLatin1(n.code), n.kind);
        return map;
    }();
    // The match is exact, case included: "booked" gives Booked, while "Booked" or an unknown word
    // gives nullopt.
    const auto it = byCode.constFind(code);
    if (it == byCode.constEnd())
        return std::nullopt;
    return *it;
}

QString eventKindTitle(EventKind kind)
{
    return namesOf(kind).title;
}

QString eventTimeText(const QDateTime& time)
{
    // For example, 12:30:00.250 at UTC+3 is written as 09:30:00.250 with a closing Z.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime eventTimeFromText(const QString& text)
{
    // Text without an offset is read as local time before the conversion; unreadable text gives an
    // invalid QDateTime.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.toUTC();
}

} // namespace quendrix
