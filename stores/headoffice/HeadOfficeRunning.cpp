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
headOfficeRunningStations(QSqlDatabase& db, const QDateTime& now, const QUuid& cafe)
{
    // The last of those events of each café's slot.
    QString kinds;
    for (qsizetype i = 0; i < slotKinds().size(); ++i)
        kinds += i ? QStringLiteral(", ?") : QStringLiteral("?");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DISTINCT ON (cafe_id, slot) cafe_id, cafe_name, slot, "
                             "station, kind, to_char(time_utc AT TIME ZONE 'UTC', "
                             "'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), minutes FROM %1 "
                             "WHERE time_utc >= ?::timestamptz AND time_utc <= ?::timestamptz "
                             "AND slot IS NOT NULL AND kind IN (%2) %3"
                             "ORDER BY cafe_id, slot, time_utc DESC, seq DESC")
                  .arg(QLatin1String(headoffice::eventsTable), kinds,
                       cafe.isNull() ? QString() : QStringLiteral("AND cafe_id = ?::uuid ")));
    q.addBindValue(eventTimeText(now.addSecs(-longestBlockSecs)));
    q.addBindValue(eventTimeText(now));
    for (const EventKind kind : slotKinds())
        q.addBindValue(eventKindCode(kind));
    if (!cafe.isNull())
        q.addBindValue(cafe.toString(QUuid::WithoutBraces));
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
