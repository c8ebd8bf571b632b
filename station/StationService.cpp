#include "StationService.h"

#include "ServiceProtocol.h"

#include <QFileInfo>

namespace quendrix::station {

StationService::StationService(const Options& options, QDBusConnection bus, Log log,
                               QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_steadyMs(options.steadyMs)
    , m_paid(options.counterSilenceMs)
    , m_sessions(std::move(bus), options.kioskUid)
    , m_station(options.drive, m_sessions)
    , m_watcher(m_station.commandPath(), options.watch)
    , m_channel(options.socketPath, options.kioskUid)
    , m_cards(QFileInfo(m_station.commandPath()).absolutePath())
{
    m_clock.start();
    if (!options.loginSocketPath.isEmpty()) {
        m_login = std::make_unique<LoginChannel>(options.loginSocketPath, options.loginAskerUid,
                                                 [this] { return customerMayLogIn(); });
        connect(m_login.get(), &LoginChannel::logLine, this,
                [this](const QString& line) { m_log(line); });
        m_login->setCards({[this] { return m_cards.cardWorking(); },
                           [this](const QByteArray& number, LoginChannel::Reply reply) {
                               m_cards.ask(number, std::move(reply));
                           }});
    }
    connect(&m_cards, &CardDoor::logLine, this, [this](const QString& line) { m_log(line); });
    // The opening the counter confirmed is in the command file: read it
    // before the login that follows asks whether the station is open.
    m_cards.setBeforeOpened([this] { checkNow(); });
    connect(&m_station, &Station::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&m_channel, &LockChannel::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&m_station, &Station::lockChanged, this, [this](bool locked) {
        m_paid.opened(!locked, now());
        followLock(now());
        m_channel.sendAll(stateLine());
    });
    connect(&m_station, &Station::timeChanged, this, [this](std::optional<int> seconds) {
        m_paid.timeWritten(seconds, now());
        followLock(now());
        m_channel.sendAll(stateLine());
    });
    connect(&m_station, &Station::failed, this, [this](const QString& text) {
        m_channel.sendAll(channel::failed + ' ' + text.toUtf8());
    });
    connect(&m_station, &Station::closeRequested, this,
            [this] { m_channel.sendAll(channel::close); });
    connect(&m_watcher, &CommandWatcher::checkDue, &m_station, &Station::check);

    // The session programs only show the state; who they are or what they
    // say decides nothing.
    connect(&m_channel, &LockChannel::connected, this, [this](int id, qint64 pid) {
        m_log(QStringLiteral("session program connected (pid %1)").arg(pid));
        m_channel.send(id, stateLine());
    });
    m_check.setInterval(checkMs);
    connect(&m_check, &QTimer::timeout, this, &StationService::enforce);
}

void StationService::checkNow()
{
    m_station.check();
    enforce();
}

QString StationService::start()
{
    m_log(QStringLiteral("command file %1, channel %2")
              .arg(m_station.commandPath(), m_channel.path()));
    if (QString err = m_channel.listen(); !err.isEmpty())
        return err;
    m_station.start();
    // Once the file was read, so no question finds it unread. A socket that
    // cannot be offered leaves the module unanswered, which refuses the
    // customer's login: closed, so the service goes on enforcing the rest.
    if (m_login) {
        if (QString err = m_login->listen(); !err.isEmpty())
            m_log(err + QStringLiteral(": the customers' account cannot log in"));
    }
    if (m_login) {
        if (QString err = m_cards.prepare(); !err.isEmpty())
            m_log(err + QStringLiteral(": no card can be typed at this station"));
    }
    m_wasLocked = locked();
    m_watcher.start();
    m_check.start();
    enforce();
    return {};
}

void StationService::finish()
{
    m_station.finish();
}

bool StationService::customerMayLogIn() const
{
    return !m_station.locked() && m_paid.state(now()) == PaidTime::State::Running;
}

void StationService::followLock(qint64 nowMs)
{
    const PaidTime::State paid = m_paid.state(nowMs);
    const bool held = paid == PaidTime::State::TimeUp || paid == PaidTime::State::CounterSilent;
    if (held != m_heldLocked) {
        m_heldLocked = held;
        m_channel.sendAll(stateLine());
        if (held)
            m_log(paid == PaidTime::State::TimeUp
                      ? QStringLiteral("locked: the time the counter wrote last ran out")
                      : QStringLiteral("locked: the counter wrote nothing for %1 s")
                            .arg(m_paid.silenceMs() / 1000.0));
        else if (!m_station.locked())
            m_log(QStringLiteral("open again: the counter wrote a new time"));
    }
    if (locked() == m_wasLocked)
        return;
    m_wasLocked = locked();
    m_sessionSeen = false;
    if (m_wasLocked)
        m_cards.useOver();
    // Locked means no customer session at all: the account ends whole.
    m_accountToEnd = m_wasLocked;
    endAccount();
    // Opened: the customer's desktop at once, not at the next sweep.
    if (!m_wasLocked) {
        m_lastDesktopStartMs.reset();
        m_lastSweepMs.reset();
        sweep(nowMs);
    }
}

// Tried again at each check until logind says done: a customer whose time
// ran out never keeps the desktop because one call failed.
void StationService::endAccount()
{
    if (!m_accountToEnd || m_endingAccount)
        return;
    m_endingAccount = true;
    m_sessions.endAccount([this](const QString& error) {
        m_endingAccount = false;
        if (!locked()) {
            m_accountToEnd = false;
            return;
        }
        if (error.isEmpty()) {
            m_accountToEnd = false;
            m_lastAccountError.clear();
            m_log(QStringLiteral("kiosk account ended"));
        } else if (error != m_lastAccountError) {
            m_lastAccountError = error;
            m_log(QStringLiteral("kiosk account not ended: ") + error);
        }
    });
}

// While locked, a kiosk session that got in anyway (started before the
// service, or past it some other way) is ended too. While open, no kiosk
// session (just opened, or the last one ended from outside) starts the
// customer's desktop.
void StationService::sweep(qint64 nowMs)
{
    if (m_accountToEnd || m_counting || (m_lastSweepMs && nowMs - *m_lastSweepMs < sweepMs))
        return;
    m_lastSweepMs = nowMs;
    m_counting = true;
    m_sessions.countSessions([this](int count, const QString& error) {
        m_counting = false;
        if (!error.isEmpty()) {
            if (error != m_lastSweepError)
                m_log(QStringLiteral("kiosk sessions not listed: ") + error);
            m_lastSweepError = error;
            return;
        }
        m_lastSweepError.clear();
        if (!locked() && m_cards.holdsUse()) {
            // A card's block: the customer came in through the login
            // screen, and leaving it (logging off) ends the block, its
            // minutes back on the card. Nobody is logged in again here.
            if (count > 0 && !m_sessionSeen) {
                m_sessionSeen = true;
                m_log(cardCustomerInText);
            } else if (count == 0 && m_sessionSeen) {
                m_cards.endUse();
            }
            return;
        }
        if (count == 0 && !locked())
            startDesktop(now());
        if (count == 0 || !locked())
            return;
        m_log(QStringLiteral("a kiosk session while locked: ending the account"));
        m_accountToEnd = true;
        endAccount();
    });
}

// The display manager started again logs the customer in by itself (its
// automatic login, which the PAM module now allows); the greeter alone never
// tries again once a login was refused.
void StationService::startDesktop(qint64 nowMs)
{
    if (m_lastDesktopStartMs && nowMs - *m_lastDesktopStartMs < desktopRetryMs)
        return;
    m_lastDesktopStartMs = nowMs;
    m_sessions.startDesktop([this](const QString& error) {
        if (error.isEmpty()) {
            m_lastDesktopError.clear();
            m_log(QStringLiteral("open: the customer's desktop started"));
        } else if (error != m_lastDesktopError) {
            m_lastDesktopError = error;
            m_log(QStringLiteral("the customer's desktop not started: ") + error);
        }
    });
}

QByteArray StationService::stateLine() const
{
    if (locked())
        return channel::locked;
    const auto seconds = m_station.secondsLeft();
    return channel::open + ' ' + (seconds ? QByteArray::number(*seconds) : channel::unknownTime);
}

void StationService::enforce()
{
    const qint64 t = now();
    followLock(t);
    endAccount();
    sweep(t);
}

} // namespace quendrix::station
