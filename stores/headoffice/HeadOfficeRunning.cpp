#include "HeadOfficeRunning.h"

#include "HeadOfficeSchema.h"
#include "LedgerEvent.h"
#include "SqlErrorText.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace quendrix {

namespace {
// The longest block a counter opens: 32767 minutes. Older events cannot
// belong to a block still running.
constexpr qint64 longestBlockSecs = 32767LL * 60;

// The kinds that start or end a slot's block.
const QList<EventKind>& slotKinds()
{
    static const QList<EventKind> kinds = {
        EventKind::Opened,       EventKind::Resumed,     EventKind::Ended,
        EventKind::Stopped,      EventKind::StationLost, EventKind::EndedAtStart,
        EventKind::LateResolved,
    };
    return kinds;
}
} // namespace

std::variant<QList<RunningStation>, QString>
headOfficeRunningStations(QSqlDatabase& db, const QDateTime& now, const QList<QUuid>& cafes)
{
    if (cafes.isEmpty())
        return QList<RunningStation>();
    // The last of those events of each café's slot, one index probe each
    // (events_by_slot), up to the highest slot the café ever logged: a
    // board's size is the counter's own setting (a hall has a hundred).
    QString kinds;
    for (qsizetype i = 0; i < slotKinds().size(); ++i)
        kinds += i ? QStringLiteral(", ?") : QStringLiteral("?");
    QStringList ids;
    for (const QUuid& cafe : cafes)
        ids << cafe.toString(QUuid::WithoutBraces);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT c.id, e.cafe_name, s.slot, e.station, e.kind, "
                             "to_char(e.time_utc AT TIME ZONE 'UTC', "
                             "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), e.minutes "
                             "FROM unnest(?::uuid[]) AS c(id) "
                             "CROSS JOIN LATERAL generate_series(0, (SELECT coalesce(max(slot), 0) "
                             "FROM %1 WHERE cafe_id = c.id)) AS s(slot) "
                             "CROSS JOIN LATERAL (SELECT cafe_name, station, kind, time_utc, "
                             "minutes FROM %1 WHERE cafe_id = c.id AND slot = s.slot "
                             "AND time_utc >= ?::timestamptz AND time_utc <= ?::timestamptz "
                             "AND kind IN (%2) ORDER BY time_utc DESC, seq DESC LIMIT 1) AS e")
                  .arg(QLatin1String(headoffice::eventsTable), kinds));
    q.addBindValue(QLatin1Char('{') + ids.join(u',') + QLatin1Char('}'));
    q.addBindValue(eventTimeText(now.addSecs(-longestBlockSecs)));
    q.addBindValue(eventTimeText(now));
    for (const EventKind kind : slotKinds())
        q.addBindValue(eventKindCode(kind));
    if (!q.exec())
        return sqlErrorText(q.lastError());
    QList<RunningStation> running;
    while (q.next()) {
        const auto kind = eventKindFromCode(q.value(4).toString());
        if (kind != EventKind::Opened && kind != EventKind::Resumed)
            continue;
        RunningStation r;
        r.cafeId = QUuid(q.value(0).toString());
        r.cafe = q.value(1).toString();
        r.slot = q.value(2).toInt();
        r.station = q.value(3).toString();
        r.since = eventTimeFromText(q.value(5).toString());
        r.until = r.since.addSecs(qint64(q.value(6).toInt()) * 60);
        if (r.until > now)
            running << std::move(r);
    }
    std::sort(running.begin(), running.end(), [](const auto& a, const auto& b) {
        return std::tie(a.cafe, a.slot) < std::tie(b.cafe, b.slot);
    });
    return running;
}

} // namespace quendrix
