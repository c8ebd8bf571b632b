/*
 * Keeps the connections of the kiosk account's programs and sends them state lines. An accepted
 * descriptor is checked, wrapped in a socket and stored under a number that callers use from then
 * on. What peers send is read and thrown away. A peer that overruns a limit or disconnects leaves
 * through drop, which keeps m_sockets and m_perProcess in step.
 */
#include "LockChannel.h"

#include "ServiceProtocol.h"

#include <QLocalSocket>
#include <unistd.h>

namespace quendrix::station {

LockChannel::LockChannel(QString socketPath, uid_t kioskUid, QObject* parent)
    : QObject(parent)
    , m_path(std::move(socketPath))
    , m_kiosk(kioskUid)
{
    connect(&m_listener, &UnixListener::accepted, this, &LockChannel::accept);
    connect(&m_listener, &UnixListener::acceptFailed, this, [this](const QString& error) {
        const QString line =
            QStringLiteral("session channel: accept failed, trying again: ") + error;
        // m_lastRefusal is shared with the refusals in accept, so only repeats in a row are held
        // back.
        if (line != m_lastRefusal)
            emit logLine(line);
        m_lastRefusal = line;
    });
}

LockChannel::~LockChannel()
{
    for (const Peer& peer : std::as_const(m_sockets)) {
        // Cut off first, because deleting a connected socket can signal disconnected, and drop
        // would then change m_sockets during this loop.
        peer.socket->disconnect(this);
        delete peer.socket;
    }
}

QString LockChannel::listen()
{
    // The kiosk account must reach it; who it is comes from the kernel.
    return m_listener.listen(m_path, 0666);
}

void LockChannel::sendAll(const QByteArray& line)
{
    // Works on a copy of the ids, since send may drop a peer and so change the hash.
    const QList<int> ids = m_sockets.keys();
    for (const int id : ids)
        send(id, line);
}

void LockChannel::send(int id, const QByteArray& line)
{
    const auto it = m_sockets.constFind(id);
    if (it == m_sockets.cend())
        return;
    QLocalSocket* socket = it->socket;
    // A peer that reads nothing would make the service hold ever more.
    if (socket->bytesToWrite() > maxUnsent) {
        drop(id);
        return;
    }
    socket->write(line + '\n');
    socket->flush();
}

void LockChannel::accept(int fd, uid_t uid, pid_t pid)
{
    QString refusal;
    if (uid != m_kiosk)
        refusal = QStringLiteral("uid %1 is not the kiosk account").arg(qlonglong(uid));
    else if (m_sockets.size() >= maxConnections)
        refusal = QStringLiteral("%1 connections already").arg(maxConnections);
    else if (m_perProcess.value(pid) >= maxPerProcess)
        refusal =
            QStringLiteral("%1 connections of process %2 already").arg(maxPerProcess).arg(pid);
    if (!refusal.isEmpty()) {
        ::close(fd);
        // A flood is told once, not a line per connection.
        if (refusal != m_lastRefusal)
            emit logLine(QStringLiteral("connection refused: ") + refusal);
        m_lastRefusal = refusal;
        return;
    }
    // After a connection is let in, the same refusal is logged anew.
    m_lastRefusal.clear();
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    // The extra byte matters: with a buffer of just maxLine, readLines could never see more than
    // maxLine waiting and would not drop a peer that sends an endless line.
    socket->setReadBufferSize(channel::maxLine + 1);
    const int id = m_nextId++;
    m_sockets.insert(id, {socket, pid});
    ++m_perProcess[pid];
    // The handlers hold the id and not the socket, so a late signal for a dropped peer finds no
    // entry and does nothing.
    connect(socket, &QLocalSocket::readyRead, this, [this, id] { readLines(id); });
    connect(socket, &QLocalSocket::disconnected, this, [this, id] { drop(id); });
    // Signalled last, when the peer is stored and a handler can already send to the id.
    emit connected(id, qint64(pid));
}

void LockChannel::readLines(int id)
{
    const auto it = m_sockets.constFind(id);
    if (it == m_sockets.cend())
        return;
    QLocalSocket* socket = it->socket;
    // What a session program says is read and let go: it decides nothing.
    while (socket->canReadLine())
        socket->readLine(channel::maxLine + 1);
    if (socket->bytesAvailable() > channel::maxLine)
        drop(id);
}

void LockChannel::drop(int id)
{
    const auto it = m_sockets.constFind(id);
    if (it == m_sockets.cend())
        return;
    const Peer peer = *it;
    m_sockets.erase(it);
    // The entry goes at zero, so the hash does not grow with every process that ever connected.
    if (--m_perProcess[peer.pid] <= 0)
        m_perProcess.remove(peer.pid);
    // Disconnected before abort, whose own signal would otherwise come back into drop. The
    // deletion is deferred because drop may be running inside a signal of this very socket.
    peer.socket->disconnect(this);
    peer.socket->abort();
    peer.socket->deleteLater();
    emit disconnected(id);
}

} // namespace quendrix::station
