#pragma once

#include <QHash>
#include <QLocalServer>
#include <QObject>
#include <sys/types.h>

class QLocalSocket;

namespace quendrix::station {

// The service's end of the channel: a Unix socket every local account may
// connect to. The kernel tells who is at the other end (SO_PEERCRED), so a
// connection from any account but the kiosk's is closed at once and only the
// kiosk's session programs are heard. The service sends them the station's
// state; they say what they show.
class LockChannel : public QObject {
    Q_OBJECT
public:
    LockChannel(QString socketPath, uid_t kioskUid, QObject* parent = nullptr);
    ~LockChannel() override;

    // Listens, in place of a socket a previous run left. The error text, or empty.
    QString listen();
    // A line to every connected program.
    void sendAll(const QByteArray& line);
    void send(int id, const QByteArray& line);
    QString path() const { return m_path; }

signals:
    void connected(int id, qint64 pid);
    void said(int id, bool showsLock);
    void disconnected(int id);
    void logLine(const QString& line);

private:
    void accept();
    void readLines(int id, QLocalSocket* socket);

    QString m_path;
    uid_t m_kiosk;
    QLocalServer m_server;
    QHash<int, QLocalSocket*> m_sockets;
    int m_nextId = 1;
};

} // namespace quendrix::station
