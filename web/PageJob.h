#pragma once

#include "HeadOfficeTakings.h"
#include "PageRequest.h"
#include "RegionalSettings.h"
#include "WebMessage.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QStringList>
#include <optional>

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
    Result<QList<HeadOfficeCafe>> get(HeadOfficeStatements& statements, qint64 steadyMs);

private:
    QMutex m_mutex;
    std::optional<QList<HeadOfficeCafe>> m_cafes;
    qint64 m_readMs = 0;
};

// The takings of the ranges asked for lately, each with head office's count
// of changes it was read at (in the same statement). A page asks head office
// for that count only and reuses takings kept at the same count: nothing was
// booked or changed since, so a fresh read would give the same numbers.
// Shared by the threads that read pages; off, every page reads afresh.
class TakingsCache {
public:
    static constexpr int maxKept = 64;

    explicit TakingsCache(bool on = true)
        : m_on(on)
    {
    }

    Result<HeadOfficeTakings> get(HeadOfficeStatements& statements, const QDate& from,
                                  const QDate& to, const QUuid& cafe, TakingsBars::Step step);

private:
    const bool m_on;
    QMutex m_mutex;
    QHash<QString, HeadOfficeTakings> m_kept;
};

// What the threads that read pages share.
struct PageReaders {
    explicit PageReaders(bool keepTakings)
        : takings(keepTakings)
    {
    }
    CafeList cafes;
    TakingsCache takings;
};

// Reads the page's figures on the reader's statements and renders it. When
// head office cannot be read: the 503 page (the reason only in the log) and
// *failed set, so the caller can connect again for the next page.
WebResponse renderPage(const PageJob& job, const PageLanguages& languages,
                       HeadOfficeStatements& statements, PageReaders& shared, bool* failed);

} // namespace quendrix::web
