#pragma once

#include "Clock.h"
#include "HeadOfficeTarget.h"
#include "LoginGuard.h"
#include "OwnerStore.h"
#include "PageJob.h"
#include "PageLanguage.h"
#include "RegionalSettings.h"
#include "Sessions.h"
#include "WebMessage.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QUrlQuery>
#include <optional>

namespace quendrix::web {

// The owner's web service without its HTTP wiring: who is logged in, the
// pages, and head office read with the reports role. One thread: the
// server's.
class WebApp {
public:
    struct Options {
        QString ownersFile;
        HeadOfficeTarget headOffice;
        bool secureCookies = false; // over TLS, here or at a reverse proxy
        // Behind a reverse proxy on this computer: the peer's address for the
        // bound on failed logins is the last of X-Forwarded-For, when the
        // request comes from loopback.
        bool trustForwardedFor = false;
        int maxEvents = 1000;
        // Takings kept between pages while head office has not changed;
        // off, every page reads them afresh (for measuring).
        bool keepTakings = true;
    };

    WebApp(const Clock& clock, Options options, RegionalSettings regional = {});
    ~WebApp();

    // An answer at once, or a page of head office to read (anywhere: on a
    // thread of its own, with renderPage) and then to finish.
    using Routed = std::variant<WebResponse, PageJob>;
    Routed route(const WebRequest& request);
    // The headers every answer carries, and the owner's choice of language.
    WebResponse finish(const WebRequest& request, WebResponse response) const;
    // Both on this thread, a page read on a connection of the app's own.
    WebResponse handle(const WebRequest& request);

    const HeadOfficeTarget& headOfficeTarget() const { return m_options.headOffice; }
    PageReaders& pageReaders() { return m_readers; }

    static constexpr const char* sessionCookie = "quendrix_session";
    static constexpr qsizetype maxBody = 4096;

private:
    WebResponse login(const WebRequest& request, const PageLanguage& language);
    WebResponse logout(const WebRequest& request);
    Routed page(const WebRequest& request, const PageLanguage& language, const QString& owner);
    // The language asked for by a link or the login form.
    QString askedLanguage(const WebRequest& request) const;
    WebResponse message(const PageLanguage& language, int status, const QString& text) const;
    QString peer(const WebRequest& request) const;
    // The head-office connection's statements, opened when needed; null
    // when it cannot be.
    HeadOfficeStatements* headOffice();
    void dropHeadOffice();

    const Clock& m_clock;
    Options m_options;
    RegionalSettings m_regional;
    OwnerStore m_owners;
    Sessions m_sessions;
    LoginGuard m_guard;
    PageLanguages m_languages;
    QString m_connection;
    QSqlDatabase m_db;
    std::optional<HeadOfficeStatements> m_statements;
    PageReaders m_readers;
};

} // namespace quendrix::web
