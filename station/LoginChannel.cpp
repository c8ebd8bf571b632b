#include "LoginChannel.h"

#include <QLocalSocket>
#include <QTimer>
#include <sys/socket.h>

namespace quendrix::station {

LoginChannel::LoginChannel(QString socketPath, uid_t allowedUid, IsOpen isOpen, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
    , m_allowed(allowedUid)
    , m_isOpen(std::move(isOpen))
{
    connect(&m_server, &QLocalServer::newConnection, this, &LoginChannel::accept);
}

LoginChannel::~LoginChannel()
{
    for (auto it = m_sockets.keyBegin(); it != m_sockets.keyEnd(); ++it)
        (*it)->disconnect(this);
}

QString LoginChannel::listen()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_path);
    if (!m_server.listen(m_path))
        return QStringLiteral("cannot listen at %1: %2").arg(m_path, m_server.errorString());
    return {};
}

void LoginChannel::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        ucred peer{};
        socklen_t size = sizeof peer;
        const bool known = ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED,
                                        &peer, &size) == 0;
        if (!known || peer.uid != m_allowed || m_sockets.size() >= maxConnections) {
            emit logLine(m_sockets.size() >= maxConnections
                             ? QStringLiteral("login question refused: too many at once")
                             : QStringLiteral("login question refused: uid %1 may not ask")
                                   .arg(qlonglong(peer.uid)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_sockets.insert(socket, true);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
        QTimer::singleShot(questionTimeoutMs, socket, [this, socket] { drop(socket); });
        answer(socket);
    }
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
    }
    socket->disconnectFromServer();
}

void LoginChannel::drop(QLocalSocket* socket)
{
    if (m_sockets.remove(socket) == 0)
        return;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

} // namespace quendrix::station
