#pragma once

#include "HeadOfficeTakings.h"
#include "PageRequest.h"
#include "RegionalSettings.h"
#include "WebMessage.h"

#include <QDateTime>
#include <QMutex>
#include <QStringList>
#include <optional>

class QSqlDatabase;

namespace quendrix::web {

class PageLanguages;

// A page of head office to read and render for an owner already let in:
// all a worker thread needs, and nothing of the service's own state.
struct PageJob {
    QString path; // "/" or "/events"
    PageRequest request;
    QString language;
    RegionalSettings regional;
    QString owner;
    QStringList languages; // to switch to
    QString query;         // the page's checked query, for its links
    QDateTime nowUtc;
    qint64 steadyMs = 0;
    int maxEvents = 1000;
};

// The cafés to choose from, read again at most once a minute; shared by the
// threads that read pages.
class CafeList {
public:
    std::variant<QList<HeadOfficeCafe>, QString> get(QSqlDatabase& db, qint64 steadyMs);

private:
    QMutex m_mutex;
    std::optional<QList<HeadOfficeCafe>> m_cafes;
    qint64 m_readMs = 0;
};

// Reads the page's figures on db and renders it. When head office cannot be
// read: the 503 page (the reason only in the log) and *failed set, so the
// caller can connect again for the next page.
WebResponse renderPage(const PageJob& job, const PageLanguages& languages, QSqlDatabase& db,
                       CafeList& cafes, bool* failed);

} // namespace quendrix::web
