#pragma once

#include "UnixListener.h"

#include <QHash>
#include <QObject>
#include <sys/types.h>

class QLocalSocket;

namespace quendrix::station {

// The service's end of the session programs' channel: information only. The
// service tells them the station's state; what they say decides nothing.
// A Unix socket every local account may reach; the kernel says who is at the
// other end (SO_PEERCRED), and only the kiosk account's programs are kept.
// Nothing a peer does can hurt the service: connections are bounded per
// process and in all, a line and a backlog of unread state are bounded, and
// listening never stops (UnixListener).
class LockChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxConnections = 32;
    static constexpr int maxPerProcess = 4;
    // Unread state lines a peer may leave waiting before it is dropped.
    static constexpr qint64 maxUnsent = 16 * 1024;

    LockChannel(QString socketPath, uid_t kioskUid, QObject* parent = nullptr);
    ~LockChannel() override;

    // Listens, in place of a socket a previous run left. The error text, or empty.
    QString listen();
    // A line to every connected program.
    void sendAll(const QByteArray& line);
    void send(int id, const QByteArray& line);
    QString path() const { return m_path; }
    int connections() const { return int(m_sockets.size()); }

signals:
    void connected(int id, qint64 pid);
    void disconnected(int id);
    void logLine(const QString& line);

private:
    struct Peer {
        QLocalSocket* socket;
        pid_t pid;
    };
    void accept(int fd, uid_t uid, pid_t pid);
    void readLines(int id);
    void drop(int id);

    QString m_path;
    uid_t m_kiosk;
    UnixListener m_listener;
    QHash<int, Peer> m_sockets;
    QHash<pid_t, int> m_perProcess;
    int m_nextId = 1;
    QString m_lastRefusal;
};

} // namespace quendrix::station
