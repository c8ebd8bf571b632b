#include "HeadOfficeRunning.h"

#include "HeadOfficeSchema.h"
#include "SqlErrorText.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>

namespace quendrix {

namespace {
// The longest block a counter opens: 32767 minutes. Older events cannot
// belong to a block still running.
constexpr qint64 longestBlockSecs = 32767LL * 60;
} // namespace

const QList<EventKind>& slotEventKinds()
{
    static const QList<EventKind> kinds = {
        EventKind::Opened,       EventKind::Resumed,     EventKind::Ended,
        EventKind::Stopped,      EventKind::StationLost, EventKind::EndedAtStart,
        EventKind::LateResolved,
    };
    return kinds;
}

namespace {
// Each slot's last event of the kinds that start or end a block, as head
// office keeps it (slot_state), up to now and not older than the longest
// block. One stamped later than now (a counter's clock ahead of this
// computer's) is not the last up to now: that slot alone is read from the
// events, as the last up to now (events_by_slot). Values: now twice, the
// earliest time, now, the kinds, the cafés' ids, the earliest time.
QString runningSql()
{
    QString kinds;
    for (qsizetype i = 0; i < slotEventKinds().size(); ++i)
        kinds += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return QStringLiteral(
               "SELECT s.cafe_id, e.cafe_name, s.slot, e.station, e.kind, "
               "to_char(e.time_utc AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), "
               "e.minutes FROM %1 s CROSS JOIN LATERAL ("
               "SELECT s.cafe_name, s.station, s.kind, s.time_utc, s.minutes "
               "WHERE s.time_utc <= ?::timestamptz UNION ALL "
               "(SELECT cafe_name, station, kind, time_utc, minutes FROM %2 "
               "WHERE s.time_utc > ?::timestamptz AND cafe_id = s.cafe_id AND slot = s.slot "
               "AND time_utc >= ?::timestamptz AND time_utc <= ?::timestamptz AND kind IN (%3) "
               "ORDER BY time_utc DESC, seq DESC LIMIT 1)) AS e "
               "WHERE s.cafe_id = ANY (?::uuid[]) AND e.time_utc >= ?::timestamptz")
        .arg(QLatin1String(headoffice::slotStateTable), QLatin1String(headoffice::eventsTable),
             kinds);
}
} // namespace

Result<QList<RunningStation>> headOfficeRunningStations(HeadOfficeStatements& statements,
                                                        const QDateTime& now,
                                                        const QList<QUuid>& cafes)
{
    if (cafes.isEmpty())
        return QList<RunningStation>();
    QStringList ids;
    for (const QUuid& cafe : cafes)
        ids << cafe.toString(QUuid::WithoutBraces);
    const QString earliest = eventTimeText(now.addSecs(-longestBlockSecs));
    const QString latest = eventTimeText(now);
    QVariantList values{latest, latest, earliest, latest};
    for (const EventKind kind : slotEventKinds())
        values << eventKindCode(kind);
    values << QLatin1Char('{') + ids.join(u',') + QLatin1Char('}') << earliest;
    static const QString sql = runningSql();
    const Result<QSqlQuery*> read = statements.run(sql, values);
    if (!read.ok())
        return fail(read.error());
    QSqlQuery& q = **read;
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

Result<QList<RunningStation>> headOfficeRunningStations(QSqlDatabase& db, const QDateTime& now,
                                                        const QList<QUuid>& cafes)
{
    HeadOfficeStatements statements(db);
    return headOfficeRunningStations(statements, now, cafes);
}

} // namespace quendrix
