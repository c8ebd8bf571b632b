#pragma once

#include "HeadOfficeRunning.h"
#include "HeadOfficeTakings.h"
#include "PageRequest.h"

#include <QDateTime>
#include <QString>

namespace quendrix {
class RegionalSettings;
}

namespace quendrix::web {

class PageLanguage;

// What every page of a logged-in owner shows around its content.
struct PageFrame {
    const PageLanguage& language;
    const RegionalSettings& regional;
    QString owner;
    QStringList languages; // to switch to
    QString path;          // "/" or "/events", for the links that switch
    QString query;         // the request's query, encoded, without lang
};

// The takings of the cafés, their chart and the stations running now.
struct TakingsPage {
    PageRequest request;
    HeadOfficeTakings takings;
    QList<HeadOfficeCafe> cafes;
    QList<RunningStation> running;
};

// The events of a range, filtered as in the reports window.
struct EventsPage {
    PageRequest request;
    QList<LedgerEvent> events;
    bool cut = false; // more events than those shown
    QList<HeadOfficeCafe> cafes;
};

// The pages as whole HTML documents. Every text from head office or from a
// request is escaped; nothing is loaded from outside the service.
QString takingsPageHtml(const PageFrame& frame, const TakingsPage& page);
QString eventsPageHtml(const PageFrame& frame, const EventsPage& page);
// message: why the last try failed (empty on the first).
QString loginPageHtml(const PageLanguage& language, const QString& message);
// A short page for a refused or failed request: the reason, never details.
QString messagePageHtml(const PageLanguage& language, const QString& message);

// The pages' style sheet, served as /style.css.
QByteArray styleSheet();

} // namespace quendrix::web
