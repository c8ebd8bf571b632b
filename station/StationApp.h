#pragma once

#include "LockScreens.h"
#include "StationFeed.h"
#include "TimeWindow.h"

#include <QObject>
#include <QTimer>
#include <functional>

namespace quendrix::station {

// What the customer sees, put together: the lock screens and the time window
// follow a feed of the station's state (the service, through its channel).
// Every change of state is one line of log.
class StationApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString stationName;
        bool windowed = false;
    };
    using Log = std::function<void(const QString& line)>;

    StationApp(const Options& options, StationFeed& feed, Log log, QObject* parent = nullptr);

    // Shows the lock until the feed says otherwise.
    void start();
    // Whether the lock is up and shown on every monitor (and, full screen,
    // holds the keyboard): what the program tells the service it shows.
    bool showsLock() const;

    LockScreens& lockScreens() { return m_lock; }
    TimeWindow& timeWindow() { return m_time; }

signals:
    void quitRequested();

private:
    void follow(bool locked);
    // Raises the lock and says once when the grab of keyboard and mouse
    // takes or fails (under Wayland, or while another program holds it).
    void keepLocked();

    Log m_log;
    bool m_windowed;
    QString m_name;
    bool m_grabTold = false;
    bool m_grabbed = false;
    bool m_started = false;
    LockScreens m_lock;
    SystemClock m_clock;
    TimeWindow m_time;
    QTimer m_keep;
};

} // namespace quendrix::station
