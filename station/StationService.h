#pragma once

#include "CommandWatcher.h"
#include "KioskSessions.h"
#include "LockChannel.h"
#include "LockRule.h"
#include "LoginChannel.h"
#include "Paths.h"
#include "Station.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace quendrix::station {

// quendrix-stationd put together: the command file's watcher drives the
// station logic; its state goes to the session programs over the channel;
// the lock rule, checked every checkMs, has logind end a kiosk session that
// shows no lock while the station is locked.
class StationService : public QObject {
    Q_OBJECT
public:
    static constexpr int checkMs = 250;

    struct Options {
        DrivePaths drive;
        QString socketPath;
        uid_t kioskUid = 0;
        qint64 startGraceMs = 10000;
        CommandWatcher::Mode watch = CommandWatcher::Mode::WatchAndPoll;
        // The PAM module's questions: none when empty. Only root may ask.
        QString loginSocketPath;
        uid_t loginAskerUid = 0;
    };
    using Log = std::function<void(const QString& line)>;

    StationService(const Options& options, QDBusConnection bus, Log log, QObject* parent = nullptr);

    // The error text when the channel cannot be offered, else empty.
    QString start();
    // Whether the customers' account may log in now.
    bool customerMayLogIn() const;
    // A clean stop: the connection marker goes.
    void finish();

private:
    QByteArray stateLine() const;
    void onConnected(int id, qint64 pid);
    void enforce();
    qint64 now() const { return m_clock.elapsed(); }

    Log m_log;
    QElapsedTimer m_clock;
    KioskSessions m_sessions;
    Station m_station;
    CommandWatcher m_watcher;
    LockChannel m_channel;
    LockRule m_rule;
    std::unique_ptr<LoginChannel> m_login;
    QTimer m_check;
    bool m_ending = false;
    bool m_lockShown = false;
    QString m_lastWhy;
};

} // namespace quendrix::station
