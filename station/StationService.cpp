#include "StationService.h"

#include "ServiceProtocol.h"

namespace quendrix::station {

StationService::StationService(const Options& options, QDBusConnection bus, Log log,
                               QObject* parent)
    : QObject(parent)
    , m_log(std::move(log))
    , m_steadyMs(options.steadyMs)
    , m_paid(options.counterSilenceMs)
    , m_sessions(std::move(bus), options.kioskUid, options.startGraceMs, [this] { return now(); })
    , m_station(options.drive, m_sessions)
    , m_watcher(m_station.commandPath(), options.watch)
    , m_channel(options.socketPath, options.kioskUid)
    , m_rule(0)
{
    m_clock.start();
    if (!options.loginSocketPath.isEmpty()) {
        m_login = std::make_unique<LoginChannel>(options.loginSocketPath, options.loginAskerUid,
                                                 [this] { return customerMayLogIn(); });
        connect(m_login.get(), &LoginChannel::logLine, this,
                [this](const QString& line) { m_log(line); });
    }
    connect(&m_station, &Station::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&m_channel, &LockChannel::logLine, this, [this](const QString& line) { m_log(line); });
    connect(&m_station, &Station::lockChanged, this, [this](bool locked) {
        m_paid.opened(!locked, now());
        m_rule.stationLocked(this->locked(), now());
        m_channel.sendAll(stateLine());
    });
    connect(&m_station, &Station::timeChanged, this, [this](std::optional<int> seconds) {
        m_paid.timeWritten(seconds, now());
        followPaidTime(now());
        m_channel.sendAll(stateLine());
    });
    connect(&m_station, &Station::failed, this, [this](const QString& text) {
        m_channel.sendAll(channel::failed + ' ' + text.toUtf8());
    });
    // Closes the session program; while locked, the rule then ends the
    // session and the automatic login brings a fresh one.
    connect(&m_station, &Station::closeRequested, this,
            [this] { m_channel.sendAll(channel::close); });
    connect(&m_watcher, &CommandWatcher::checkDue, &m_station, &Station::check);

    connect(&m_channel, &LockChannel::connected, this, &StationService::onConnected);
    connect(&m_channel, &LockChannel::said, this, [this](int id, bool showsLock) {
        m_rule.said(id, showsLock, now());
        if (m_rule.lock() == id && showsLock != m_lockShown) {
            m_lockShown = showsLock;
            m_log(showsLock ? QStringLiteral("the session shows the lock")
                            : QStringLiteral("the session shows the time window"));
        }
    });
    connect(&m_channel, &LockChannel::disconnected, this, [this](int id) {
        if (m_rule.lock() == id)
            m_log(QStringLiteral("the session's lock went away"));
        m_rule.disconnected(id);
    });
    // The programs of an ended session no longer count, whoever ended it: a
    // log-off order's session too, or the next one would pay for its lock.
    m_sessions.sessionsEnded = [this] { m_rule.sessionEnded(); };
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
    m_rule.stationLocked(locked(), now());
    m_watcher.start();
    m_check.start();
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

void StationService::followPaidTime(qint64 nowMs)
{
    const PaidTime::State paid = m_paid.state(nowMs);
    const bool held = paid == PaidTime::State::TimeUp || paid == PaidTime::State::CounterSilent;
    if (held == m_heldLocked)
        return;
    m_heldLocked = held;
    m_rule.stationLocked(locked(), nowMs);
    m_channel.sendAll(stateLine());
    if (!held) {
        m_accountToEnd = false;
        m_log(QStringLiteral("open again: the counter wrote a new time"));
        return;
    }
    m_log(paid == PaidTime::State::TimeUp
              ? QStringLiteral("locked: the time the counter wrote last ran out")
              : QStringLiteral("locked: the counter wrote nothing for %1 s")
                    .arg(m_paid.silenceMs() / 1000.0));
    m_accountToEnd = true;
    endAccount();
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

QByteArray StationService::stateLine() const
{
    if (locked())
        return channel::locked;
    const auto seconds = m_station.secondsLeft();
    return channel::open + ' ' + (seconds ? QByteArray::number(*seconds) : channel::unknownTime);
}

void StationService::onConnected(int id, qint64 pid)
{
    if (m_rule.connected(id, now())) {
        m_lockShown = false;
        m_log(QStringLiteral("session program connected (pid %1): the session's lock").arg(pid));
    } else {
        m_log(
            QStringLiteral("another program connected (pid %1): not the session's lock").arg(pid));
    }
    m_channel.send(id, stateLine());
}

void StationService::enforce()
{
    const qint64 t = now();
    followPaidTime(t);
    endAccount();
    const LockRule::Verdict verdict = m_rule.verdict(t);
    const QString why = m_rule.why(t);
    if (verdict == LockRule::Verdict::Keep) {
        m_lastWhy.clear();
        return;
    }
    if (m_ending)
        return;
    m_ending = true;
    m_sessions.endSessions(
        verdict == LockRule::Verdict::EndIfStarted, [this, why](int count, const QString& error) {
            m_ending = false;
            if (count > 0) {
                m_lastWhy.clear();
                m_log(QStringLiteral("kiosk session ended: ") + why);
            } else if (why + error != m_lastWhy) {
                m_lastWhy = why + error;
                m_log(QStringLiteral("no lock (%1); %2")
                          .arg(why, error.isEmpty() ? QStringLiteral("no kiosk session "
                                                                     "to end yet")
                                                    : QStringLiteral("not ended: ") + error));
            }
        });
}

} // namespace quendrix::station
