#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace quendrix::station {

// Tells systemd how the service is (sd_notify): ready, a status line for
// `systemctl status`, and the watchdog's keep-alive from the event loop, so
// a service whose loop hangs is killed and started again. Does nothing when
// not started by systemd (no NOTIFY_SOCKET).
class SystemdNotify : public QObject {
    Q_OBJECT
public:
    explicit SystemdNotify(QObject* parent = nullptr);

    void ready(const QString& status);
    void status(const QString& status);

private:
    QTimer m_watchdog;
};

} // namespace quendrix::station
