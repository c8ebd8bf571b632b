#pragma once

#include <QHostAddress>
#include <QHttpServer>
#include <QString>
#include <QThreadPool>

namespace quendrix::web {

class WebApp;

// The HTTP wiring: every request goes to the app, every answer back. TLS
// with the owner's certificate and key when given. Pages of head office are
// read on threads of their own (a connection each), so a long range does
// not hold up the other pages and the log-ins; everything else, and every
// answer's writing, stays on this thread.
class WebServer {
public:
    static constexpr int readerThreads = 4;

    explicit WebServer(WebApp& app);
    ~WebServer();

    // Reads a PEM certificate (its chain after it) and its key; an error
    // text, empty on success.
    QString useTls(const QString& certificateFile, const QString& keyFile);
    // The port listened on, 0 when it could not.
    quint16 listen(const QHostAddress& address, quint16 port);

private:
    WebApp& m_app;
    QHttpServer m_server;
    // Last: it waits for the readers before the server and the app go.
    QThreadPool m_readers;
};

// "ADDRESS:PORT" ("127.0.0.1:8080", "[::1]:8443"); false when it is not one.
bool parseListen(const QString& text, QHostAddress* address, quint16* port);

} // namespace quendrix::web
