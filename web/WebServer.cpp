/*
 * Connects Qt's HTTP server to WebApp. Each request is copied into a WebRequest and routed on the
 * server's thread; an immediate answer is written there and then, while a page job goes to a pool
 * of reader threads, each with its own database connection and translations. The result comes back
 * to the server's thread, where finish adds the headers and the answer is written. The app must
 * outlive the server, since both the handler and the readers use it. TLS setup and the parsing of
 * a listen address are here too.
 */
#include "WebServer.h"

#include "Pages.h"
#include "WebApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTcpSocket>
#include <QUuid>
#include <QtConcurrent>
#include <memory>
#include <optional>

namespace quendrix::web {

namespace {
// WebApp compares methods as text. UNKNOWN is in no path's list, so such a request is refused like
// any other method not allowed.
QByteArray methodName(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return "GET";
    case M::Put:
        return "PUT";
    case M::Delete:
        return "DELETE";
    case M::Post:
        return "POST";
    case M::Head:
        return "HEAD";
    case M::Options:
        return "OPTIONS";
    case M::Patch:
        return "PATCH";
    case M::Connect:
        return "CONNECT";
    case M::Trace:
        return "TRACE";
    default:
        return "UNKNOWN";
    }
}
void write(const WebResponse& answer, QHttpServerResponder&& responder)
{
    QHttpServerResponse response(answer.contentType, answer.body,
                                 QHttpServerResponse::StatusCode(answer.status));
    for (const auto& [name, value] : answer.headers)
        response.addHeader(name, value);
    response.write(std::move(responder));
}

// A reader thread's own head-office connection, made at its first page and
// removed when the thread ends.
class ReaderConnection {
public:
    ~ReaderConnection() { drop(); }

    // An empty m_name means that there is no connection. Qt lets a connection be used only in the
    // thread that made it, so open, the statements and drop all belong to the same reader thread.
    HeadOfficeStatements* open(const HeadOfficeTarget& target)
    {
        if (m_name.isEmpty()) {
            m_name = QStringLiteral("quendrix-web-reader-%1")
                         .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
            if (const QString error = target.addConnection(m_name); !error.isEmpty()) {
                qWarning("quendrix-web: %s", qPrintable(error));
                // Cleared so that the next page tries to add the connection again instead of
                // taking it for registered.
                m_name.clear();
                return nullptr;
            }
            m_db = QSqlDatabase::database(m_name, false);
        }
        if (!m_db.isOpen() && !m_db.open()) {
            qWarning("quendrix-web: head office %s: %s", qPrintable(target.shown()),
                     qPrintable(m_db.lastError().text()));
            // Also removes the registration, so the next try starts from nothing under a new name.
            drop();
            return nullptr;
        }
        if (!m_statements)
            m_statements.emplace(m_db);
        return &*m_statements;
    }

    // After a failure: the next page connects again.
    void drop()
    {
        if (m_name.isEmpty())
            return;
        // The order matters: the statements go first, then the connection is closed and its last
        // handle here released, and only then may the name be removed.
        m_statements.reset();
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
    }

private:
    QString m_name;
    QSqlDatabase m_db;
    std::optional<HeadOfficeStatements> m_statements;
};

// Runs on a pool thread. shared is the one object all readers have in common; the language
// catalogues and the connection are made once for each thread and reused by its later pages.
WebResponse readPage(const PageJob& job, const HeadOfficeTarget& target, PageReaders& shared)
{
    // Each thread its own catalogues: a translator is not shared across threads.
    thread_local const PageLanguages languages;
    thread_local ReaderConnection connection;
    HeadOfficeStatements* statements = connection.open(target);
    if (!statements) {
        const PageLanguage& language = languages.choose(job.language, {}, {});
        return htmlResponse(503, messagePageHtml(language, language.text(QT_TRANSLATE_NOOP(
                                                               "Web", "Head office cannot be "
                                                                      "read now."))));
    }
    bool failed = false;
    WebResponse page = renderPage(job, languages, *statements, shared, &failed);
    // The page is returned all the same; the connection is replaced when this thread reads its
    // next one.
    if (failed)
        connection.drop();
    return page;
}
} // namespace

WebServer::WebServer(WebApp& app)
    : m_app(app)
{
    // No routes: the app tells pages, 404 and 405 apart itself.
    m_server.setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        // A copy of what is needed from the request, because finish wants it again after the
        // handler has returned.
        WebRequest r;
        r.method = methodName(request.method());
        r.path = request.url().path();
        // A form sent by GET writes a space as "+" (a plus is "%2B").
        r.query =
            QUrlQuery(request.url().query(QUrl::FullyEncoded).replace(u'+', QLatin1String("%20")));
        r.headers = request.headers();
        r.body = request.body();
        r.address = request.remoteAddress().toString();
        WebApp::Routed routed = m_app.route(r);
        // Refusals, the style sheet, login, logout and redirects end here without a reader thread.
        if (const WebResponse* now = std::get_if<WebResponse>(&routed)) {
            write(m_app.finish(r, *now), std::move(responder));
            return;
        }
        // The answer is written here once the page is read, unless its
        // connection has gone by then.
        QTcpSocket* socket = responder.socket();
        // The responder can only be moved, not copied, and has to wait for the page; the shared
        // pointer lets the continuation hold it. The socket is fetched before this move, while the
        // responder still has it.
        auto waiting = std::make_shared<QHttpServerResponder>(std::move(responder));
        // The job and the target are captured by value, but shared points into the app. With the
        // socket as context, the continuation runs on the socket's thread, not the reader's, and
        // is dropped if the socket is destroyed first.
        QtConcurrent::run(&m_readers, [job = std::get<PageJob>(std::move(routed)),
                                       target = m_app.headOfficeTarget(),
                                       shared = &m_app.pageReaders()] {
            return readPage(job, target, *shared);
        }).then(socket, [this, r, waiting](const WebResponse& page) {
            write(m_app.finish(r, page), std::move(*waiting));
        });
    });
    m_readers.setMaxThreadCount(readerThreads);
    // Threads and their connections stay for the service's life.
    m_readers.setExpiryTimeout(-1);
}

WebServer::~WebServer()
{
    // Readers still hold a pointer to the app's PageReaders, so none may be running once the
    // server is gone.
    m_readers.waitForDone();
}

// Returns an empty text on success, otherwise a message to show; the server's TLS is set only
// after both files have been read and parsed. Call it before listen.
QString WebServer::useTls(const QString& certificateFile, const QString& keyFile)
{
    QFile cert(certificateFile);
    QFile key(keyFile);
    if (!cert.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("Web", "Cannot read the certificate %1: %2")
            .arg(certificateFile, cert.errorString());
    if (!key.open(QIODevice::ReadOnly))
        return QCoreApplication::translate("Web", "Cannot read the key %1: %2")
            .arg(keyFile, key.errorString());
    const QList<QSslCertificate> chain = QSslCertificate::fromData(cert.readAll(), QSsl::Pem);
    QSslKey privateKey(&key, QSsl::Ec, QSsl::Pem);
    if (privateKey.isNull()) {
        // The EC attempt has read the file to its end, so it is rewound before the same bytes are
        // tried as RSA.
        key.seek(0);
        privateKey = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    }
    if (chain.isEmpty())
        return QCoreApplication::translate("Web", "No PEM certificate in %1.").arg(certificateFile);
    if (privateKey.isNull())
        return QCoreApplication::translate("Web", "No PEM key (EC or RSA) in %1.").arg(keyFile);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The server's own certificate has to come first in the file, with any intermediate ones after
    // it.
    tls.setLocalCertificate(chain.constFirst());
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(privateKey);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    m_server.sslSetup(tls);
    return {};
}

// Returns the port in use, or 0 on failure. Asked for port 0, the system picks a free one.
quint16 WebServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

// Splits at the last colon, since an IPv6 host has colons itself: "[::]:8080" gives the host "::"
// without its brackets and port 8080. An empty host, as in ":8080", a port above 65535 or a host
// name that is not a numeric address is refused, and then *port is left as it was.
bool parseListen(const QString& text, QHostAddress* address, quint16* port)
{
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535 || !address->setAddress(host))
        return false;
    *port = quint16(p);
    return true;
}

} // namespace quendrix::web
