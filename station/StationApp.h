#pragma once

#include "CommandWatcher.h"
#include "LockScreens.h"
#include "Paths.h"
#include "Station.h"
#include "TimeWindow.h"

#include <QObject>
#include <functional>

namespace quendrix::station {

class SessionControl;

// The station program put together: the command file's watcher drives the
// station logic, whose state the lock screens and the time window follow.
// Every change of state is one line of log.
class StationApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        DrivePaths drive;
        QString stationName;
        bool windowed = false;
        CommandWatcher::Mode watch = CommandWatcher::Mode::WatchAndPoll;
    };
    using Log = std::function<void(const QString& line)>;

    StationApp(const Options& options, SessionControl& session, Log log, QObject* parent = nullptr);

    void start();
    // A clean close: the connection marker goes.
    void finish();

    Station& station() { return m_station; }
    LockScreens& lockScreens() { return m_lock; }
    TimeWindow& timeWindow() { return m_time; }
    CommandWatcher& watcher() { return m_watcher; }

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
    Station m_station;
    CommandWatcher m_watcher;
    LockScreens m_lock;
    SystemClock m_clock;
    TimeWindow m_time;
};

} // namespace quendrix::station
