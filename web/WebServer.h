#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>

namespace quendrix::web {

class WebApp;

// The HTTP wiring: every request goes to the app, every answer back. TLS
// with the owner's certificate and key when given.
class WebServer {
public:
    explicit WebServer(WebApp& app);

    // Reads a PEM certificate (its chain after it) and its key; an error
    // text, empty on success.
    QString useTls(const QString& certificateFile, const QString& keyFile);
    // The port listened on, 0 when it could not.
    quint16 listen(const QHostAddress& address, quint16 port);

private:
    WebApp& m_app;
    QHttpServer m_server;
};

// "ADDRESS:PORT" ("127.0.0.1:8080", "[::1]:8443"); false when it is not one.
bool parseListen(const QString& text, QHostAddress* address, quint16* port);

} // namespace quendrix::web
