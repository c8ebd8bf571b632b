#pragma once

#include "Clock.h"
#include "HeadOfficeTakings.h"
#include "HeadOfficeTarget.h"
#include "LoginGuard.h"
#include "OwnerStore.h"
#include "PageLanguage.h"
#include "RegionalSettings.h"
#include "Sessions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QUrlQuery>

namespace quendrix::web {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// A request as the service reads it, apart from HTTP's wiring.
struct WebRequest {
    QByteArray method; // "GET", "POST", ...
    QString path;
    QUrlQuery query;
    Headers headers;
    QByteArray body;
    QString address; // the peer's

    QByteArray header(const QByteArray& name) const;
    QString cookie(const QByteArray& name) const;
};

struct WebResponse {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    Headers headers;
};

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
    };

    WebApp(const Clock& clock, Options options, RegionalSettings regional = {});
    ~WebApp();

    WebResponse handle(const WebRequest& request);

    static constexpr const char* sessionCookie = "quendrix_session";
    static constexpr qsizetype maxBody = 4096;

private:
    WebResponse login(const WebRequest& request, const PageLanguage& language);
    WebResponse logout(const WebRequest& request);
    WebResponse page(const WebRequest& request, const PageLanguage& language, const QString& owner);
    WebResponse message(const PageLanguage& language, int status, const QString& text) const;
    QString peer(const WebRequest& request) const;
    // The head-office connection, opened when needed; null when it cannot be.
    QSqlDatabase* headOffice();
    void dropHeadOffice();
    // The cafés to choose from, read again at most once a minute: reading
    // them walks the whole daily rollup.
    std::variant<QList<HeadOfficeCafe>, QString> cafes(QSqlDatabase& db);

    const Clock& m_clock;
    Options m_options;
    RegionalSettings m_regional;
    OwnerStore m_owners;
    Sessions m_sessions;
    LoginGuard m_guard;
    PageLanguages m_languages;
    QString m_connection;
    QSqlDatabase m_db;
    std::optional<QList<HeadOfficeCafe>> m_cafes;
    qint64 m_cafesReadMs = 0;
};

} // namespace quendrix::web
