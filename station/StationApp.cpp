/*
 * Turns the feed's signals into what is on screen: a lock change swaps the lock screens and the
 * time window, and a failure text goes to the lock and, if visible, the time window. A repeating
 * timer raises the lock again while it is up. Nothing shows the lock at the outset until start()
 * is called.
 */
#include "StationApp.h"

#include "LockWindow.h"

namespace quendrix::station {

namespace {
// How often the lock is raised again and a grab that did not take retried.
constexpr int keepMs = 1000;
} // namespace

StationApp::StationApp(const Options& options, StationFeed& feed, Log log, QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_windowed(options.windowed)
    , m_name(options.stationName)
    , m_lock(options.stationName, options.windowed)
    , m_time(m_clock)
{
    connect(&feed, &StationFeed::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&feed, &StationFeed::lockChanged, this, &StationApp::follow);
    connect(&feed, &StationFeed::timeChanged, &m_time, &TimeWindow::serverWrote);
    connect(&feed, &StationFeed::failed, this, [this](const QString& text) {
        m_lock.setProblem(text);
        if (m_time.isVisible())
            m_time.notify(text);
    });
    connect(&feed, &StationFeed::closeRequested, this, &StationApp::quitRequested);
    m_keep.setInterval(keepMs);
    connect(&m_keep, &QTimer::timeout, this, &StationApp::keepLocked);
}

void StationApp::start()
{
    m_log(QStringLiteral("station %1").arg(m_name));
    // Runs before m_started is set, so follow() does not drop this first call as a repeat.
    if (!m_started && !m_lock.isLocked())
        follow(true);
    m_started = true;
    m_keep.start();
}

bool StationApp::showsLock() const
{
    if (!m_lock.isLocked())
        return false;
    const QList<LockWindow*> windows = m_lock.windows();
    // Without this an empty list would pass the loop below and count as shown.
    if (windows.isEmpty())
        return false;
    for (const LockWindow* w : windows) {
        if (!w->isVisible())
            return false;
    }
    return m_windowed || m_lock.keyboardGrabbed();
}

void StationApp::follow(bool locked)
{
    // Once started, a repeated state changes nothing and logs nothing.
    if (locked == m_lock.isLocked() && m_started)
        return;
    if (locked) {
        m_time.hide();
        m_lock.lock();
        m_log(QStringLiteral("shown: LockWindow"));
        keepLocked();
    } else {
        m_lock.unlock();
        // Cleared on opening, so an old problem is not still there at the next lock.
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
    // m_grabTold lets the first result through even when it is false, which m_grabbed already
    // holds; after that only a change is logged.
    if (m_grabTold && grabbed == m_grabbed)
        return;
    m_grabTold = true;
    m_grabbed = grabbed;
    m_log(grabbed ? QStringLiteral("keyboard and mouse grabbed")
                  : QStringLiteral("keyboard or mouse not grabbed (another program holds it, or "
                                   "the session does not allow it); trying again every second"));
}

} // namespace quendrix::station
