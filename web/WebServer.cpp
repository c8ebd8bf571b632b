#include "WebServer.h"

#include "WebApp.h"

#include <QCoreApplication>
#include <QFile>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace quendrix::web {

namespace {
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
} // namespace

WebServer::WebServer(WebApp& app)
    : m_app(app)
{
    // No routes: the app tells pages, 404 and 405 apart itself.
    m_server.setMissingHandler([this](const QHttpServerRequest& request,
                                      QHttpServerResponder&& responder) {
        WebRequest r;
        r.method = methodName(request.method());
        r.path = request.url().path();
        // A form sent by GET writes a space as "+" (a plus is "%2B").
        r.query =
            QUrlQuery(request.url().query(QUrl::FullyEncoded).replace(u'+', QLatin1String("%20")));
        r.headers = request.headers();
        r.body = request.body();
        r.address = request.remoteAddress().toString();
        const WebResponse answer = m_app.handle(r);
        QHttpServerResponse response(answer.contentType, answer.body,
                                     QHttpServerResponse::StatusCode(answer.status));
        for (const auto& [name, value] : answer.headers)
            response.addHeader(name, value);
        response.write(std::move(responder));
    });
}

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
        key.seek(0);
        privateKey = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    }
    if (chain.isEmpty())
        return QCoreApplication::translate("Web", "No PEM certificate in %1.").arg(certificateFile);
    if (privateKey.isNull())
        return QCoreApplication::translate("Web", "No PEM key (EC or RSA) in %1.").arg(keyFile);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(chain.constFirst());
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(privateKey);
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    m_server.sslSetup(tls);
    return {};
}

quint16 WebServer::listen(const QHostAddress& address, quint16 port)
{
    return m_server.listen(address, port);
}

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
