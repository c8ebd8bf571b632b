/*
 * Gives each event kind its stored code word and its title, and turns event times into sortable
 * text and back. One table holds both names: a lookup by kind indexes straight into it, while the
 * way back from a code goes through a hash built once from the same rows. The list of kinds is
 * drawn from that table too, so the order of its rows is also the order callers see.
 */
#include "LedgerEvent.h"

#include "ServerTexts.h"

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
        {EventKind::Opened, "opened", openText},
        {EventKind::Booked, "booked", bookedEventText},
        {EventKind::BookingFailed, "booking-failed", bookingFailedEventText},
        {EventKind::Stopped, "stopped", timeStopText},
        {EventKind::Ended, "ended", endedEventText},
        {EventKind::StationLost, "station-lost", stationLostEventText},
        {EventKind::LateResolved, "late-resolved", lateResolvedEventText},
        {EventKind::ShutDown, "shut-down", shutDownText},
        {EventKind::LogOff, "log-off", logOffText.trimmed()},
        {EventKind::CloseClient, "close-client", closeClientText},
        {EventKind::Resumed, "resumed", resumedEventText},
        {EventKind::EndedAtStart, "ended-at-start", endedAtStartEventText},
        {EventKind::TariffChanged, "tariff-changed", tariffChangedEventText},
        {EventKind::Recount, "recount", recountEventText},
        {EventKind::CardBatch, "card-batch", cardBatchEventText},
        {EventKind::CardUsed, "card-used", cardUsedEventText},
        {EventKind::CardRefused, "card-refused", cardRefusedEventText},
        {EventKind::CardReturned, "card-returned", cardReturnedEventText},
    };
    return names;
}

const KindNames& namesOf(EventKind kind)
{
    // The enum's value is the row number: BookingFailed is 2 and finds the third row.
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
    // The match is exact, case included; an unknown code gives an empty optional, not a default
    // kind.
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
    // 10:00 at UTC+2 becomes "08:00:00.000Z"; texts with mixed offsets would not sort by time.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

QDateTime eventTimeFromText(const QString& text)
{
    // Text that does not parse gives an invalid time.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    return time.toUTC();
}

} // namespace quendrix
