/*
 * Decides what each request gets. route picks the language, checks path, method and body size, and
 * answers at once or, for an owner with a live session, returns a PageJob describing the page to
 * read. The caller reads that job and passes the result through finish, which adds the common
 * headers; handle does all of this in one call on the app's own database connection. That
 * connection is opened when first needed and dropped after a failed read, so that the next page
 * starts with a new one.
 */
#include "WebApp.h"

#include "Pages.h"
#include "ReportTable.h"
#include "SqlErrorText.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QUuid>

namespace quendrix::web {

namespace {

constexpr const char* languageCookie = "quendrix_lang";

// The paths there are, and the methods each takes.
QByteArray allowedMethods(const QString& path)
{
    if (path == QLatin1String("/") || path == QLatin1String("/events") ||
        path == QLatin1String("/style.css"))
        return QByteArrayLiteral("GET");
    if (path == QLatin1String("/login"))
        return QByteArrayLiteral("GET, POST");
    if (path == QLatin1String("/logout"))
        return QByteArrayLiteral("POST");
    return {};
}

// The list is the text also sent as the Allow header: "GET, POST" splits into "GET" and " POST",
// so each part is trimmed. Methods match exactly; HEAD is not in any list and gets 405.
bool isAllowed(const QByteArray& allowed, const QByteArray& method)
{
    for (const QByteArray& m : allowed.split(',')) {
        if (m.trimmed() == method)
            return true;
    }
    return false;
}

// 303 makes the browser fetch the target with GET, also after the POST of a login or logout, so
// reloading the next page does not send the form again.
WebResponse redirect(const QByteArray& to)
{
    WebResponse r;
    r.status = 303;
    r.headers << qMakePair(QByteArrayLiteral("Location"), to);
    return r;
}

// A form's fields: "+" is a space there, and %2B a plus.
QUrlQuery formFields(const QByteArray& body)
{
    // The plus signs must go before anything is percent-decoded: "a%2Bb+c" becomes "a%2Bb c" here
    // and "a+b c" once a field is fully decoded. The other way round, a real plus would turn into
    // a space.
    QByteArray spaced = body;
    spaced.replace('+', ' ');
    return QUrlQuery(QString::fromUtf8(spaced));
}

// The checked values of a page again, as its links carry them.
QString canonicalQuery(const PageRequest& r, bool events)
{
    // Built from the parsed request and not from the raw query, so unknown fields and lang fall
    // away. The dates are written for a range only, and station and kind only for the events page.
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("period"), periodWord(r.period));
    if (r.period == PageRequest::Period::Range) {
        q.addQueryItem(QStringLiteral("from"), r.from.toString(Qt::ISODate));
        q.addQueryItem(QStringLiteral("to"), r.to.toString(Qt::ISODate));
    }
    if (!r.cafe.isNull())
        q.addQueryItem(QStringLiteral("cafe"), r.cafe.toString(QUuid::WithoutBraces));
    QString text = q.toString(QUrl::FullyEncoded);
    // Appended by hand, already encoded: toPercentEncoding also encodes separators, so a station
    // "A&B" travels as "A%26B" and cannot begin another field.
    if (events && !r.station.isEmpty())
        text +=
            QStringLiteral("&station=") + QString::fromLatin1(QUrl::toPercentEncoding(r.station));
    if (events && r.kind)
        text += QStringLiteral("&kind=") + eventKindCode(*r.kind);
    return text;
}
} // namespace

// Header names compare without regard to case and the first match wins. A missing header and an
// empty one both come back empty.
QByteArray WebRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// Goes through every Cookie header and returns the first match. Parts are trimmed because browsers
// separate them with "; ", and the "=" belongs to the comparison so that a longer name with the
// same beginning does not match.
QString WebRequest::cookie(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray& part : value.split(';')) {
            const QByteArray pair = part.trimmed();
            if (pair.startsWith(name + '='))
                return QString::fromLatin1(pair.mid(name.size() + 1));
        }
    }
    return {};
}

// options is moved from before the later members are built, so they read m_options. This works
// because m_options is declared before m_owners and m_readers; keep that order in the class. The
// random part of the connection name keeps two apps in one process from sharing a connection, as
// Qt's connection names are global.
WebApp::WebApp(const Clock& clock, Options options, RegionalSettings regional)
    : m_clock(clock)
    , m_options(std::move(options))
    , m_regional(std::move(regional))
    , m_owners(m_options.ownersFile)
    , m_sessions(clock)
    , m_guard(clock)
    , m_connection(
          QStringLiteral("quendrix-web-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)))
    , m_readers(m_options.keepTakings)
{
}

WebApp::~WebApp()
{
    dropHeadOffice();
}

// Each stage is done only if it is still missing: register the connection, open it, build the
// statements. The pointer stays valid until dropHeadOffice.
HeadOfficeStatements* WebApp::headOffice()
{
    if (!QSqlDatabase::contains(m_connection)) {
        if (const QString error = m_options.headOffice.addConnection(m_connection);
            !error.isEmpty()) {
            qWarning("quendrix-web: %s", qPrintable(error));
            return nullptr;
        }
    }
    // false keeps Qt from opening the connection here, so that the open below is the one whose
    // failure is logged.
    m_db = QSqlDatabase::database(m_connection, false);
    if (!m_db.isOpen() && !m_db.open()) {
        qWarning("quendrix-web: head office %s: %s", qPrintable(m_options.headOffice.shown()),
                 qPrintable(sqlErrorText(m_db.lastError())));
        return nullptr;
    }
    if (!m_statements)
        m_statements.emplace(m_db);
    return &*m_statements;
}

void WebApp::dropHeadOffice()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    // A failed connection is made anew for the next page (head office may
    // have restarted); no handle may be left when it goes.
    m_statements.reset();
    // An empty QSqlDatabase takes the place of the handle, because removeDatabase expects that
    // nothing still refers to the connection.
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

// Gives the address that failed logins are counted under. A proxy appends the address it saw, so
// from "a, b" the "b" is taken; what stands before it came with the request. The cut to 64
// characters bounds the text handed to the guard.
QString WebApp::peer(const WebRequest& request) const
{
    if (m_options.trustForwardedFor && QHostAddress(request.address).isLoopback()) {
        const QByteArray forwarded = request.header("X-Forwarded-For");
        if (!forwarded.isEmpty())
            return QString::fromLatin1(forwarded.split(',').constLast().trimmed().left(64));
    }
    return request.address;
}

WebResponse WebApp::message(const PageLanguage& language, int status, const QString& text) const
{
    return htmlResponse(status, messagePageHtml(language, text));
}

// Called by route and again by finish, which also runs for a body refused as too large; such a
// body is not parsed, and counts as no language asked.
QString WebApp::askedLanguage(const WebRequest& request) const
{
    if (request.method == "POST" && request.path == QLatin1String("/login"))
        return request.body.size() <= maxBody
                   ? formFields(request.body).queryItemValue(QStringLiteral("lang"))
                   : QString();
    return request.query.queryItemValue(QStringLiteral("lang"));
}

// The order matters: the language comes first so that refusals can be worded in it, the path
// before the method so that an unknown page is 404 and not 405, and the body's size before login
// parses the form.
WebApp::Routed WebApp::route(const WebRequest& request)
{
    const PageLanguage& language = m_languages.choose(
        askedLanguage(request), request.cookie(languageCookie), request.header("Accept-Language"));
    const QByteArray allowed = allowedMethods(request.path);
    if (allowed.isEmpty())
        return message(language, 404,
                       language.text(QT_TRANSLATE_NOOP("Web", "There is no such page.")));
    if (!isAllowed(allowed, request.method)) {
        WebResponse r =
            message(language, 405, language.text(QT_TRANSLATE_NOOP("Web", "Not allowed here.")));
        r.headers << qMakePair(QByteArrayLiteral("Allow"), allowed);
        return r;
    }
    if (request.body.size() > maxBody)
        return message(language, 413,
                       language.text(QT_TRANSLATE_NOOP("Web", "The request was refused.")));
    // Served before the session is looked at, since the login page needs its style too.
    if (request.path == QLatin1String("/style.css"))
        return WebResponse{200, "text/css; charset=utf-8", styleSheet(), {}};
    if (request.path == QLatin1String("/login"))
        return request.method == "POST" ? login(request, language)
                                        : htmlResponse(200, loginPageHtml(language, {}));
    // Needs no live session: with an expired one, logging out still clears the cookie.
    if (request.path == QLatin1String("/logout"))
        return logout(request);
    if (const auto owner = m_sessions.ownerOf(request.cookie(sessionCookie)))
        return page(request, language, *owner);
    return redirect("/login");
}

WebResponse WebApp::finish(const WebRequest& request, WebResponse response) const
{
    // The owner's choice of language is kept for the pages that follow.
    const QString asked = askedLanguage(request);
    // Only a code from the catalogues goes into the header, not whatever text the request carried.
    // Max-Age is 365 days in seconds.
    if (!asked.isEmpty() && m_languages.codes().contains(asked))
        response.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                                      QByteArray(languageCookie) + '=' + asked.toLatin1() +
                                          "; Path=/; Max-Age=31536000; SameSite=Strict" +
                                          (m_options.secureCookies ? "; Secure" : ""));
    // Nothing on a page comes from elsewhere, runs a script or may be framed.
    response.headers << qMakePair(QByteArrayLiteral("Content-Security-Policy"),
                                  QByteArrayLiteral("default-src 'none'; style-src 'self'; "
                                                    "img-src 'self'; form-action 'self'; "
                                                    "base-uri 'none'; frame-ancestors 'none'"))
                     << qMakePair(QByteArrayLiteral("X-Content-Type-Options"),
                                  QByteArrayLiteral("nosniff"))
                     << qMakePair(QByteArrayLiteral("Referrer-Policy"),
                                  QByteArrayLiteral("no-referrer"));
    // Pages show an owner's figures, so browsers are told not to store them; the style sheet is
    // the same for everyone and may be cached.
    if (request.path != QLatin1String("/style.css"))
        response.headers << qMakePair(QByteArrayLiteral("Cache-Control"),
                                      QByteArrayLiteral("no-store"));
    return response;
}

WebResponse WebApp::handle(const WebRequest& request)
{
    Routed routed = route(request);
    if (PageJob* job = std::get_if<PageJob>(&routed)) {
        HeadOfficeStatements* statements = headOffice();
        if (!statements) {
            // The language route chose is known here only by the code in the job, so it is chosen
            // again from that.
            const PageLanguage& language = m_languages.choose(job->language, {}, {});
            return finish(request, message(language, 503,
                                           language.text(QT_TRANSLATE_NOOP(
                                               "Web", "Head office cannot be read now."))));
        }
        // Set by renderPage. The response is still sent as it is; only the connection is given up,
        // for the next page to make anew.
        bool failed = false;
        WebResponse response = renderPage(*job, m_languages, *statements, m_readers, &failed);
        if (failed)
            dropHeadOffice();
        return finish(request, std::move(response));
    }
    return finish(request, std::get<WebResponse>(std::move(routed)));
}

WebResponse WebApp::login(const WebRequest& request, const PageLanguage& language)
{
    const QUrlQuery form = formFields(request.body);
    const QString name = form.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    const QByteArray password =
        form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded).toUtf8();
    const QString wrong = language.text(QT_TRANSLATE_NOOP("Web", "Wrong name or password."));
    // Answered like a wrong password, before the guard or the owner store is given the name.
    if (!OwnerStore::isValidName(name))
        return htmlResponse(401, loginPageHtml(language, wrong));
    const QString address = peer(request);
    // Asked before the password is checked, so while the guard refuses, even the right password
    // gets 429.
    if (!m_guard.allows(address, name)) {
        WebResponse r = htmlResponse(
            429, loginPageHtml(language,
                               language.text(QT_TRANSLATE_NOOP("Web", "Too many failed logins. Try "
                                                                      "again in a quarter of an "
                                                                      "hour."))));
        r.headers << qMakePair(QByteArrayLiteral("Retry-After"),
                               QByteArray::number(LoginGuard::windowSecs));
        return r;
    }
    QString error;
    // false has two meanings: with an error text the check itself could not be made, which gives
    // 503 and does not count as a failed login; without one the name or password was wrong, and it
    // counts.
    if (!m_owners.verify(name, password, &error)) {
        if (!error.isEmpty()) {
            qWarning("quendrix-web: %s", qPrintable(error));
            return message(
                language, 503,
                language.text(QT_TRANSLATE_NOOP("Web", "Logging in is not possible now.")));
        }
        m_guard.failed(address, name);
        return htmlResponse(401, loginPageHtml(language, wrong));
    }
    m_guard.succeeded(name);
    WebResponse r = redirect("/");
    // The cookie's Max-Age equals the session's lifetime, 8 * 60 * 60 = 28800 seconds, so both run
    // out together. The token is Base64url text and needs no quoting in the header.
    r.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                           QByteArray(sessionCookie) + '=' + m_sessions.start(name).toLatin1() +
                               "; Path=/; Max-Age=" + QByteArray::number(Sessions::lifetimeSecs) +
                               "; HttpOnly; SameSite=Strict" +
                               (m_options.secureCookies ? "; Secure" : ""));
    return r;
}

WebResponse WebApp::logout(const WebRequest& request)
{
    // A missing or unknown token removes nothing, and the answer is the same.
    m_sessions.end(request.cookie(sessionCookie));
    WebResponse r = redirect("/login");
    // Max-Age=0 makes the browser delete the cookie. The name and Path must equal those set at
    // login, or the browser would treat this as another cookie.
    r.headers << qMakePair(QByteArrayLiteral("Set-Cookie"),
                           QByteArray(sessionCookie) +
                               "=; Path=/; Max-Age=0; HttpOnly; SameSite=Strict" +
                               (m_options.secureCookies ? "; Secure" : ""));
    return r;
}

WebApp::Routed WebApp::page(const WebRequest& request, const PageLanguage& language,
                            const QString& owner)
{
    // Read once, so that the dates of the request and the time stored in the job come from the
    // same moment, even around midnight.
    const QDateTime now = m_clock.now();
    auto read = readPageRequest(request.query, now.date(), m_regional.locale().firstDayOfWeek(),
                                m_regional);
    if (const QString* refused = std::get_if<QString>(&read))
        return message(language, 400, language.shown(*refused, "Web"));
    const PageRequest& r = std::get<PageRequest>(read);
    // Only describes the page. Head office is not touched here, so route stays quick on the
    // server's thread.
    return PageJob{request.path,
                   r,
                   language.code(),
                   m_regional,
                   owner,
                   m_languages.codes(),
                   canonicalQuery(r, request.path == QLatin1String("/events")),
                   now.toUTC(),
                   m_clock.steadyMs(),
                   m_options.maxEvents};
}

} // namespace quendrix::web
