#pragma once

#include "CardDoor.h"
#include "CommandWatcher.h"
#include "KioskSessions.h"
#include "LockChannel.h"
#include "LoginChannel.h"
#include "PaidTime.h"
#include "Paths.h"
#include "Station.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace quendrix::station {

// quendrix-stationd put together: the command file's watcher drives the
// station logic; the service keeps its own count of the paid time, answers
// the PAM module whether the customers' account may log in, ends that
// account whole whenever the station locks (and any session of it found
// while locked), and tells the session programs the state to show.
class StationService : public QObject {
    Q_OBJECT
public:
    static constexpr int checkMs = 250;
    // How often logind is asked for sessions of the kiosk's.
    static constexpr qint64 sweepMs = 1000;
    // Open with no kiosk session: the display manager is started again at
    // most this often (its automatic login takes a second or two).
    static constexpr qint64 desktopRetryMs = 10000;
    // Logged when the customer a card let in is seen logged in.
    static inline const QString cardCustomerInText =
        QStringLiteral("the card's customer is logged in: leaving ends the card's block");

    struct Options {
        DrivePaths drive;
        QString socketPath;
        uid_t kioskUid = 0;
        CommandWatcher::Mode watch = CommandWatcher::Mode::WatchAndPoll;
        // The PAM module's questions: none when empty. Only root may ask.
        QString loginSocketPath;
        uid_t loginAskerUid = 0;
        // Open, and the counter wrote nothing new for this long: locked.
        qint64 counterSilenceMs = 30000;
        // The steady clock in ms; the service's own when empty (tests set one).
        std::function<qint64()> steadyMs;
    };
    using Log = std::function<void(const QString& line)>;

    StationService(const Options& options, QDBusConnection bus, Log log, QObject* parent = nullptr);

    // The error text when the channel cannot be offered, else empty.
    QString start();
    // Whether the customers' account may log in now.
    bool customerMayLogIn() const;
    // Reads the file and checks the rules at once, as the watcher and the
    // timer do (tests on their own clock).
    void checkNow();
    // A clean stop: the connection marker goes.
    void finish();

private:
    QByteArray stateLine() const;
    void enforce();
    qint64 now() const { return m_steadyMs ? m_steadyMs() : m_clock.elapsed(); }
    // Locked by the file, or by the service's own count of the paid time.
    bool locked() const { return m_station.locked() || m_heldLocked; }
    void followLock(qint64 nowMs);
    void endAccount();
    void sweep(qint64 nowMs);
    void startDesktop(qint64 nowMs);

    Log m_log;
    QElapsedTimer m_clock;
    std::function<qint64()> m_steadyMs;
    PaidTime m_paid;
    bool m_heldLocked = false;
    bool m_accountToEnd = false;
    bool m_endingAccount = false;
    QString m_lastAccountError;
    KioskSessions m_sessions;
    Station m_station;
    CommandWatcher m_watcher;
    LockChannel m_channel;
    std::unique_ptr<LoginChannel> m_login;
    CardDoor m_cards;
    QTimer m_check;
    bool m_wasLocked = true;
    bool m_counting = false;
    // Open: a customer's session was seen since the station opened.
    bool m_sessionSeen = false;
    std::optional<qint64> m_lastSweepMs;
    QString m_lastSweepError;
    std::optional<qint64> m_lastDesktopStartMs;
    QString m_lastDesktopError;
};

} // namespace quendrix::station
