#include "LockChannel.h"

#include "ServiceProtocol.h"

#include <QLocalSocket>
#include <sys/socket.h>

namespace quendrix::station {

LockChannel::LockChannel(QString socketPath, uid_t kioskUid, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
    , m_kiosk(kioskUid)
{
    connect(&m_server, &QLocalServer::newConnection, this, &LockChannel::accept);
}

LockChannel::~LockChannel()
{
    // The sockets say they closed while the server takes them away.
    for (QLocalSocket* socket : std::as_const(m_sockets))
        socket->disconnect(this);
}

QString LockChannel::listen()
{
    // The kiosk account must reach it; who it is comes from the kernel.
    m_server.setSocketOptions(QLocalServer::WorldAccessOption);
    QLocalServer::removeServer(m_path);
    if (!m_server.listen(m_path))
        return QStringLiteral("cannot listen at %1: %2").arg(m_path, m_server.errorString());
    return {};
}

void LockChannel::sendAll(const QByteArray& line)
{
    for (auto it = m_sockets.cbegin(); it != m_sockets.cend(); ++it)
        send(it.key(), line);
}

void LockChannel::send(int id, const QByteArray& line)
{
    QLocalSocket* socket = m_sockets.value(id);
    if (!socket)
        return;
    socket->write(line + '\n');
    socket->flush();
}

void LockChannel::accept()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        ucred peer{};
        socklen_t size = sizeof peer;
        if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) !=
                0 ||
            peer.uid != m_kiosk) {
            emit logLine(QStringLiteral("connection refused: uid %1 is not the kiosk account")
                             .arg(qlonglong(peer.uid)));
            socket->abort();
            socket->deleteLater();
            continue;
        }
        const int id = m_nextId++;
        m_sockets.insert(id, socket);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, id, socket] { readLines(id, socket); });
        connect(socket, &QLocalSocket::disconnected, this, [this, id, socket] {
            if (m_sockets.remove(id) == 0)
                return;
            socket->deleteLater();
            emit disconnected(id);
        });
        emit connected(id, qint64(peer.pid));
    }
}

void LockChannel::readLines(int id, QLocalSocket* socket)
{
    while (socket->canReadLine()) {
        QByteArray line = socket->readLine(channel::maxLine + 1);
        if (line.endsWith('\n'))
            line.chop(1);
        if (line == channel::showsLock || line == channel::showsTime)
            emit said(id, line == channel::showsLock);
    }
    if (socket->bytesAvailable() > channel::maxLine)
        socket->abort();
}

} // namespace quendrix::station
