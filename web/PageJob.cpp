/*
 * Turns one page job into a finished response, and keeps the café list and recent takings so that
 * pages need fewer full reads. renderPage picks the language, gets the cafés from CafeList, then
 * either reads and filters events or gets takings through TakingsCache and adds the running
 * stations. Both caches are shared between threads and guard their contents with their own mutex.
 * A failed read ends the page at once with a 503.
 */
#include "PageJob.h"

#include "HeadOfficeRunning.h"
#include "PageLanguage.h"
#include "Pages.h"
#include "ReportTable.h"

#include <QCoreApplication>
#include <QMutexLocker>

namespace quendrix::web {

WebResponse htmlResponse(int status, const QString& text)
{
    return WebResponse{status, "text/html; charset=utf-8", text.toUtf8(), {}};
}

// The lock is held during the read too, so threads arriving meanwhile wait and then share the new
// list. A failed read changes neither the list nor its time, so the next call tries again.
Result<QList<HeadOfficeCafe>> CafeList::get(HeadOfficeStatements& statements, qint64 steadyMs)
{
    constexpr qint64 lifetimeMs = 60 * 1000;
    QMutexLocker lock(&m_mutex);
    // Read at steadyMs 5000, the list serves calls up to 64999 and is read again at 65000. An
    // empty list counts as read; only an unset m_cafes does not.
    if (!m_cafes || steadyMs - m_readMs >= lifetimeMs) {
        auto read = headOfficeCafesOf(statements);
        if (!read.ok())
            return fail(read.error());
        m_cafes = std::move(read).value();
        m_readMs = steadyMs;
    }
    return *m_cafes;
}

Result<HeadOfficeTakings> TakingsCache::get(HeadOfficeStatements& statements, const QDate& from,
                                            const QDate& to, const QUuid& cafe,
                                            TakingsBars::Step step)
{
    if (!m_on)
        return headOfficeTakingsOf(statements, from, to, cafe, step);
    const Result<qint64> changes = headOfficeChangesOf(statements);
    if (!changes.ok())
        return fail(changes.error());
    // The step belongs in the key because the same days summed in another step give other bars.
    const QString key = QStringLiteral("%1 %2 %3 %4")
                            .arg(from.toString(Qt::ISODate), to.toString(Qt::ISODate),
                                 cafe.toString(QUuid::WithoutBraces))
                            .arg(int(step));
    {
        // Held for the lookup only, so a slow read below does not stop pages of other ranges. Two
        // threads may therefore read the same key at once.
        QMutexLocker lock(&m_mutex);
        const auto kept = m_kept.constFind(key);
        if (kept != m_kept.constEnd() && kept->changes == *changes)
            return *kept;
    }
    Result<HeadOfficeTakings> read = headOfficeTakingsOf(statements, from, to, cafe, step);
    if (!read.ok())
        return read;
    QMutexLocker lock(&m_mutex);
    // Looked up afresh: the map may have changed while it was unlocked.
    const auto kept = m_kept.constFind(key);
    // Another thread may have read it later than this one did.
    if (kept != m_kept.constEnd() && kept->changes > read->changes)
        return read;
    // Only a new key can grow the map. At 64 entries all are dropped, so it never holds more than
    // maxKept.
    if (kept == m_kept.constEnd() && m_kept.size() >= maxKept)
        m_kept.clear();
    // The entry carries the count of its own read, not the one asked for first, so a booking
    // between the two does not leave new figures under an old count.
    m_kept.insert(key, *read);
    return read;
}

WebResponse renderPage(const PageJob& job, const PageLanguages& languages,
                       HeadOfficeStatements& statements, PageReaders& shared, bool* failed)
{
    *failed = false;
    // Only the job's language counts here; a code without a catalogue ends at the fallback
    // language.
    const PageLanguage& language = languages.choose(job.language, {}, {});
    const PageRequest& r = job.request;
    const PageFrame frame{language, job.regional, job.owner, job.languages, job.path, job.query};
    const auto unreadable = [&](const QString& error) {
        // The reason goes to the service's log, never to the page.
        qWarning("quendrix-web: head office: %s", qPrintable(error));
        *failed = true;
        return htmlResponse(
            503, messagePageHtml(language, language.text(QT_TRANSLATE_NOOP(
                                               "Web", "Head office cannot be read now."))));
    };
    auto cafes = shared.cafes.get(statements, job.steadyMs);
    if (!cafes.ok())
        return unreadable(cafes.error());
    if (job.path == QLatin1String("/events")) {
        EventsPage p{r, {}, false, std::move(cafes).value()};
        // The end is midnight after the last day: 1 to 3 March reads from 1 March 00:00 to 4 March
        // 00:00, so the whole of 3 March is covered.
        auto read = headOfficeEventsOf(statements, QDateTime(r.from, QTime(0, 0)),
                                       QDateTime(r.to.addDays(1), QTime(0, 0)), job.maxEvents,
                                       &p.cut, r.cafe);
        if (!read.ok())
            return unreadable(read.error());
        // Station and kind are applied after the read, so maxEvents and p.cut count events before
        // this filter.
        p.events = filterEvents(read.value(), r.station, r.kind);
        return htmlResponse(200, eventsPageHtml(frame, p));
    }
    TakingsPage p{r, {}, std::move(cafes).value(), {}};
    // The chart's bars need no finer sums than their step.
    auto takings =
        shared.takings.get(statements, r.from, r.to, r.cafe, takingsBarStep(r.from, r.to));
    if (!takings.ok())
        return unreadable(takings.error());
    p.takings = std::move(takings).value();
    // Uses p.cafes, since the list has been moved out of cafes by now.
    QList<QUuid> shown;
    if (!r.cafe.isNull())
        shown << r.cafe;
    else
        for (const HeadOfficeCafe& c : p.cafes)
            shown << c.id;
    auto running = headOfficeRunningStations(statements, job.nowUtc, shown);
    if (!running.ok())
        return unreadable(running.error());
    p.running = std::move(running).value();
    return htmlResponse(200, takingsPageHtml(frame, p));
}

} // namespace quendrix::web
