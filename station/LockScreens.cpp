/*
 * Keeps the lock windows matched to the monitors, or a single plain window when windowed, and
 * shows, hides and raises them. placeAll adjusts the number of windows at construction, at locking
 * and when a screen comes or goes. lock continues through keepOnTop to grab, which takes keyboard
 * and mouse through the first window. A refused grab leaves its flag false, so the next keepOnTop
 * asks again.
 */
#include "LockScreens.h"

#include "LockWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace quendrix::station {

LockScreens::LockScreens(QString stationName, bool windowed, QObject* parent)
    : QObject(parent)
    , m_name(std::move(stationName))
    , m_windowed(windowed)
{
    if (m_windowed) {
        m_windows << new LockWindow(m_name, true);
        return;
    }
    placeAll();
    auto changed = [this](QScreen*) { placeAll(); };
    connect(qApp, &QGuiApplication::screenAdded, this, changed);
    connect(qApp, &QGuiApplication::screenRemoved, this, changed);
}

LockScreens::~LockScreens()
{
    // The windows have no parent, so they are deleted here by hand.
    for (LockWindow* w : windows()) {
        w->allowClose();
        delete w;
    }
}

QList<LockWindow*> LockScreens::windows() const
{
    QList<LockWindow*> out;
    for (const auto& w : m_windows) {
        if (w)
            out << w;
    }
    return out;
}

void LockScreens::placeAll()
{
    // One window per monitor, each full screen on its own.
    const QList<QScreen*> screens = QGuiApplication::screens();
    while (m_windows.size() < screens.size()) {
        auto* w = new LockWindow(m_name, false);
        // A window made for a monitor plugged in later must show the problem already reported.
        w->setProblem(m_problem);
        m_windows << w;
    }
    // Windows go from the end and one is kept even without screens, so the first, which carries
    // the grabs, stays. With three windows and one screen, two go.
    while (m_windows.size() > qMax<qsizetype>(1, screens.size())) {
        if (LockWindow* w = m_windows.takeLast()) {
            w->allowClose();
            w->deleteLater();
        }
    }
    if (!m_locked)
        return;
    const QList<LockWindow*> all = windows();
    for (qsizetype i = 0; i < all.size() && i < screens.size(); ++i) {
        // Moved onto its monitor first, so that it fills that one.
        all[i]->setGeometry(screens.at(i)->geometry());
        all[i]->showFullScreen();
    }
}

void LockScreens::lock()
{
    // Set before the calls below, since placeAll shows nothing and keepOnTop returns at once while
    // this is false.
    m_locked = true;
    if (m_windowed)
        m_windows.first()->show();
    else
        placeAll();
    keepOnTop();
}

void LockScreens::unlock()
{
    m_locked = false;
    release();
    for (LockWindow* w : windows())
        w->hide();
}

void LockScreens::keepOnTop()
{
    if (!m_locked)
        return;
    for (LockWindow* w : windows())
        w->raise();
    if (!m_windowed)
        grab();
}

void LockScreens::grab()
{
    QWindow* handle = windows().isEmpty() ? nullptr : windows().first()->windowHandle();
    // A window has no native handle until it has been created; the grab then waits for a later
    // call.
    if (!handle)
        return;
    windows().first()->activateWindow();
    if (!m_keyboard)
        m_keyboard = handle->setKeyboardGrabEnabled(true);
    if (!m_mouse)
        m_mouse = handle->setMouseGrabEnabled(true);
}

void LockScreens::release()
{
    QWindow* handle = windows().isEmpty() ? nullptr : windows().first()->windowHandle();
    if (handle && m_keyboard)
        handle->setKeyboardGrabEnabled(false);
    if (handle && m_mouse)
        handle->setMouseGrabEnabled(false);
    m_keyboard = m_mouse = false;
}

void LockScreens::setProblem(const QString& text)
{
    m_problem = text;
    for (LockWindow* w : windows())
        w->setProblem(text);
}

} // namespace quendrix::station
