#pragma once

#include "StationFeed.h"

#include <QLocalSocket>
#include <QTimer>
#include <functional>

namespace quendrix::station {

// The session program's end of the service's channel: follows the state the
// service sends, and says at every heartbeat what the program shows. Without
// the service (not started yet, restarting) the station is shown locked and
// the link tries again every second.
class ServiceLink : public StationFeed {
    Q_OBJECT
public:
    static constexpr int retryMs = 1000;

    // showsLock: whether the lock is shown at this moment.
    ServiceLink(QString socketPath, std::function<bool()> showsLock, QObject* parent = nullptr);
    ~ServiceLink() override;
    void start();
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

private:
    void connectNow();
    void readLines();
    void take(const QByteArray& line);
    void sayState();
    void lost(const QString& why);

    QString m_path;
    std::function<bool()> m_showsLock;
    QLocalSocket m_socket;
    QTimer m_retry;
    QTimer m_heartbeat;
    QString m_lastProblem;
};

} // namespace quendrix::station
