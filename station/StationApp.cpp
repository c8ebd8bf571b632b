#include "StationApp.h"

namespace quendrix::station {

StationApp::StationApp(const Options& options, SessionControl& session, Log log, QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_windowed(options.windowed)
    , m_name(options.stationName)
    , m_station(options.drive, session)
    , m_watcher(m_station.commandPath(), options.watch)
    , m_lock(options.stationName, options.windowed)
    , m_time(m_clock)
{
    connect(&m_station, &Station::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&m_station, &Station::lockChanged, this, &StationApp::follow);
    connect(&m_station, &Station::timeChanged, &m_time, &TimeWindow::serverWrote);
    connect(&m_station, &Station::failed, this, [this](const QString& text) {
        m_lock.setProblem(text);
        if (m_time.isVisible())
            m_time.notify(text);
    });
    connect(&m_station, &Station::closeRequested, this, &StationApp::quitRequested);
    connect(&m_watcher, &CommandWatcher::checkDue, this, [this] {
        m_station.check();
        keepLocked();
    });
}

void StationApp::start()
{
    m_log(QStringLiteral("station %1, command file %2").arg(m_name, m_station.commandPath()));
    m_station.start();
    m_watcher.start();
}

void StationApp::finish()
{
    m_station.finish();
}

void StationApp::follow(bool locked)
{
    if (locked) {
        m_time.hide();
        m_lock.lock();
        m_log(QStringLiteral("shown: LockWindow"));
        keepLocked();
    } else {
        m_lock.unlock();
        m_lock.setProblem({});
        m_time.show();
        m_log(QStringLiteral("shown: TimeWindow"));
    }
}

void StationApp::keepLocked()
{
    if (!m_lock.isLocked())
        return;
    m_lock.keepOnTop();
    if (m_windowed)
        return;
    const bool grabbed = m_lock.keyboardGrabbed() && m_lock.mouseGrabbed();
    if (m_grabTold && grabbed == m_grabbed)
        return;
    m_grabTold = true;
    m_grabbed = grabbed;
    m_log(grabbed ? QStringLiteral("keyboard and mouse grabbed")
                  : QStringLiteral("keyboard or mouse not grabbed (another program holds it, or "
                                   "the session does not allow it); trying again every second"));
}

} // namespace quendrix::station
