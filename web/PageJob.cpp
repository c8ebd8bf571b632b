#include "PageJob.h"

#include "HeadOfficeRunning.h"
#include "PageLanguage.h"
#include "Pages.h"
#include "ReportTable.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSqlDatabase>

namespace quendrix::web {

WebResponse htmlResponse(int status, const QString& text)
{
    return WebResponse{status, "text/html; charset=utf-8", text.toUtf8(), {}};
}

std::variant<QList<HeadOfficeCafe>, QString> CafeList::get(QSqlDatabase& db, qint64 steadyMs)
{
    constexpr qint64 lifetimeMs = 60 * 1000;
    QMutexLocker lock(&m_mutex);
    if (!m_cafes || steadyMs - m_readMs >= lifetimeMs) {
        auto read = headOfficeCafesOf(db);
        if (const QString* error = std::get_if<QString>(&read))
            return *error;
        m_cafes = std::move(std::get<QList<HeadOfficeCafe>>(read));
        m_readMs = steadyMs;
    }
    return *m_cafes;
}

WebResponse renderPage(const PageJob& job, const PageLanguages& languages, QSqlDatabase& db,
                       CafeList& cafeList, bool* failed)
{
    *failed = false;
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
    auto cafes = cafeList.get(db, job.steadyMs);
    if (const QString* error = std::get_if<QString>(&cafes))
        return unreadable(*error);
    if (job.path == QLatin1String("/events")) {
        EventsPage p{r, {}, false, std::get<QList<HeadOfficeCafe>>(cafes)};
        auto read = headOfficeEventsOf(db, QDateTime(r.from, QTime(0, 0)),
                                       QDateTime(r.to.addDays(1), QTime(0, 0)), job.maxEvents,
                                       &p.cut, r.cafe);
        if (const QString* error = std::get_if<QString>(&read))
            return unreadable(*error);
        p.events = filterEvents(std::get<QList<LedgerEvent>>(read), r.station, r.kind);
        return htmlResponse(200, eventsPageHtml(frame, p));
    }
    TakingsPage p{r, {}, std::get<QList<HeadOfficeCafe>>(cafes), {}};
    // The chart's bars need no finer sums than their step.
    auto takings = headOfficeTakingsOf(db, r.from, r.to, r.cafe, takingsBarStep(r.from, r.to));
    if (const TakingsError* error = std::get_if<TakingsError>(&takings))
        return unreadable(error->text);
    p.takings = std::move(std::get<HeadOfficeTakings>(takings));
    QList<QUuid> shown;
    if (!r.cafe.isNull())
        shown << r.cafe;
    else
        for (const HeadOfficeCafe& c : p.cafes)
            shown << c.id;
    auto running = headOfficeRunningStations(db, job.nowUtc, shown);
    if (const QString* error = std::get_if<QString>(&running))
        return unreadable(*error);
    p.running = std::move(std::get<QList<RunningStation>>(running));
    return htmlResponse(200, takingsPageHtml(frame, p));
}

} // namespace quendrix::web
