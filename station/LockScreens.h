#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QScreen;

namespace quendrix::station {

class LockWindow;

// The lock over the whole station: a LockWindow full screen on every monitor
// (monitors plugged in later get one too), above every window, with the
// keyboard and the mouse grabbed. Windowed (for demos): one ordinary window,
// nothing grabbed.
class LockScreens : public QObject {
    Q_OBJECT
public:
    LockScreens(QString stationName, bool windowed, QObject* parent = nullptr);
    ~LockScreens() override;

    void lock();
    void unlock();
    bool isLocked() const { return m_locked; }
    // While locked: raises the windows again and retries a grab that did not
    // take (X refuses one while another program holds the keyboard).
    void keepOnTop();
    void setProblem(const QString& text);

    QList<LockWindow*> windows() const;
    bool keyboardGrabbed() const { return m_keyboard; }
    bool mouseGrabbed() const { return m_mouse; }

private:
    void cover(QScreen* screen);
    void placeAll();
    void grab();
    void release();

    QString m_name;
    QString m_problem;
    bool m_windowed;
    bool m_locked = false;
    bool m_keyboard = false;
    bool m_mouse = false;
    QList<QPointer<LockWindow>> m_windows;
};

} // namespace quendrix::station
