#pragma once

#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace quendrix::station {

// When the service must end the kiosk session: the station is locked and the
// session shows no live lock. The lock is the first session program that
// connected since the last session ended; it proves itself alive and locked
// by saying so at least every lapseMs. It cannot be replaced: once it goes
// (killed, closed), or a second program connects beside it, no program
// counts until logind has ended the session, so a hidden program claiming
// "locked" never stands in for the lock window. During paid time a missing
// lock costs only the time window; the rule applies again when the time ends.
class LockRule {
public:
    // The session program says its state every 500 ms; four missed is a
    // program that stopped (SIGSTOP, hung).
    static constexpr qint64 lapseMs = 2000;

    enum class Verdict {
        Keep,
        // The lock was there and failed, or was doubled: end the session now.
        EndNow,
        // No program ever connected: end a session that had its time to start one.
        EndIfStarted,
    };

    explicit LockRule(qint64 nowMs);

    void stationLocked(bool locked, qint64 nowMs);
    // A session program of the kiosk account connected; true when it is
    // taken as the session's lock.
    bool connected(int id, qint64 nowMs);
    // What a connection says it shows: the lock (true) or the time window.
    void said(int id, bool showsLock, qint64 nowMs);
    void disconnected(int id);
    // logind ended the session: the programs still connected belong to it
    // and no longer count; the next session starts afresh.
    void sessionEnded();

    Verdict verdict(qint64 nowMs) const;
    // Why, in words for the log.
    QString why(qint64 nowMs) const;
    std::optional<int> lock() const { return m_lock; }

private:
    bool live(qint64 nowMs) const;

    bool m_locked = true;
    qint64 m_lockedSince;
    std::optional<int> m_lock;
    QSet<int> m_others;
    QSet<int> m_ended;
    bool m_everConnected = false;
    bool m_lost = false;
    bool m_doubled = false;
    bool m_showsLock = false;
    qint64 m_lastHeard = 0;
};

} // namespace quendrix::station
