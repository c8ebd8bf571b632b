/*
 * Answers short questions about the station over a Unix socket, one for each connection. accept
 * checks the peer and the number of connections, wraps the descriptor in a socket and starts its
 * time limit. answer then replies and closes, or passes a card number on and leaves the connection
 * open for the callback. m_sockets holds the connections still being served; answer, drop and the
 * callback consult it before they use a socket.
 */
#include "LoginChannel.h"

#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <unistd.h>

namespace quendrix::station {

LoginChannel::LoginChannel(QString socketPath, uid_t allowedUid, IsOpen isOpen, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
    , m_allowed(allowedUid)
    , m_isOpen(std::move(isOpen))
{
    connect(&m_listener, &UnixListener::accepted, this,
            [this](int fd, uid_t uid, pid_t) { accept(fd, uid); });
    connect(&m_listener, &UnixListener::acceptFailed, this, [this](const QString& error) {
        emit logLine(QStringLiteral("login channel: accept failed, trying again: ") + error);
    });
}

LoginChannel::~LoginChannel()
{
    // Signals are cut before the delete: a closing socket could otherwise call drop, which would
    // change the table during this loop.
    for (auto it = m_sockets.keyBegin(); it != m_sockets.keyEnd(); ++it) {
        (*it)->disconnect(this);
        delete *it;
    }
}

QString LoginChannel::listen()
{
    // The service's account alone; root, who asks, passes file modes.
    return m_listener.listen(m_path, 0600);
}

void LoginChannel::accept(int fd, uid_t uid)
{
    // No socket object owns the descriptor yet, so a refused one is closed here. Waiting card
    // questions count too: with 16 in the table, the next is refused.
    if (uid != m_allowed || m_sockets.size() >= maxConnections) {
        ::close(fd);
        emit logLine(
            uid != m_allowed
                ? QStringLiteral("login question refused: uid %1 may not ask").arg(qlonglong(uid))
                : QStringLiteral("login question refused: too many at once"));
        return;
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    // The extra byte lets answer tell 256 bytes still waiting for their newline from 257, which is
    // too many.
    socket->setReadBufferSize(maxQuestion + 1);
    m_sockets.insert(socket, true);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    auto* bound = new QTimer(socket);
    bound->setObjectName(QStringLiteral("bound"));
    bound->setSingleShot(true);
    connect(bound, &QTimer::timeout, this, [this, socket] { drop(socket); });
    bound->start(questionTimeoutMs);
    // The question may be here already; without a whole line this returns and readyRead calls
    // again.
    answer(socket);
}

void LoginChannel::answer(QLocalSocket* socket)
{
    if (!m_sockets.contains(socket))
        return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxQuestion)
            drop(socket);
        return;
    }
    const QByteArray question = socket->readLine(maxQuestion + 1).trimmed();
    if (question == "account") {
        const bool open = m_isOpen();
        socket->write(open ? QByteArrayLiteral("open\n") : QByteArrayLiteral("locked\n"));
        socket->flush();
        emit logLine(open ? QStringLiteral("customer's login allowed: the station is open")
                          : QStringLiteral("customer's login refused: the station is locked"));
    } else if (question == "mode") {
        // An unset function counts as not working, so the reply is "timed".
        const bool cards = m_cards.working && m_cards.working();
        socket->write(cards ? QByteArrayLiteral("card\n") : QByteArrayLiteral("timed\n"));
        socket->flush();
    } else if (question.startsWith("card ") && m_cards.ask) {
        // Answered when the counter has; the connection waits that long.
        socket->findChild<QTimer*>(QStringLiteral("bound"))->start(cardTimeoutMs);
        // The reply may come after the connection went. The guard turns null once the socket is
        // deleted, and the table check covers the time between drop and that deletion.
        QPointer<QLocalSocket> guard(socket);
        m_cards.ask(question.mid(5), [this, guard](const QByteArray& line) {
            if (!guard || !m_sockets.contains(guard))
                return;
            guard->write(line + '\n');
            guard->flush();
            guard->disconnectFromServer();
        });
        return;
    }
    // An unknown question also ends here, closed without a reply. Bytes already written are sent
    // before the socket closes.
    socket->disconnectFromServer();
}

void LoginChannel::drop(QLocalSocket* socket)
{
    if (m_sockets.remove(socket) == 0)
        return;
    socket->disconnect(this);
    socket->abort();
    // Not deleted at once, because drop can be running inside a signal of this socket or of its
    // timer.
    socket->deleteLater();
}

} // namespace quendrix::station
