/*
 * Judges whether the kiosk session may go on, from connection events and clock readings the caller
 * hands in. connected, said and disconnected change the state, live condenses it with two time
 * limits, and verdict and why only read it. No clock is read here, so the times passed in must
 * come from one millisecond clock. A lost or doubled lock stays so until sessionEnded clears it.
 */
#include "LockRule.h"

namespace quendrix::station {

LockRule::LockRule(qint64 nowMs)
    : m_lockedSince(nowMs)
{
}

void LockRule::stationLocked(bool locked, qint64 nowMs)
{
    // Only the change from open to locked starts the time to follow; restarting it on a repeated
    // call would keep extending it.
    if (locked && !m_locked)
        m_lockedSince = nowMs;
    m_locked = locked;
}

bool LockRule::connected(int id, qint64 nowMs)
{
    if (m_lock || m_lost || m_everConnected) {
        // A second program beside the lock, or one after it went.
        m_others.insert(id);
        m_doubled = m_doubled || m_lock.has_value();
        return false;
    }
    m_lock = id;
    m_everConnected = true;
    // Until the new lock has spoken, only the time to follow after locking can make it live.
    m_showsLock = false;
    m_lastHeard = nowMs;
    return true;
}

void LockRule::said(int id, bool showsLock, qint64 nowMs)
{
    if (m_lock != id)
        return;
    m_showsLock = showsLock;
    m_lastHeard = nowMs;
}

void LockRule::disconnected(int id)
{
    m_others.remove(id);
    m_ended.remove(id);
    if (m_lock == id) {
        m_lock.reset();
        m_lost = true;
    }
}

void LockRule::sessionEnded()
{
    if (m_lock)
        m_ended.insert(*m_lock);
    m_ended.unite(m_others);
    m_others.clear();
    // With the id cleared, a late disconnected() for the old program cannot mark the next session
    // as lost.
    m_lock.reset();
    m_everConnected = false;
    m_lost = false;
    m_doubled = false;
}

bool LockRule::live(qint64 nowMs) const
{
    // A silence of exactly 2000 ms still passes; 2001 ms does not.
    if (!m_lock || m_doubled || nowMs - m_lastHeard > lapseMs)
        return false;
    // Just locked: the program has lapseMs to follow.
    return m_showsLock || nowMs - m_lockedSince <= lapseMs;
}

LockRule::Verdict LockRule::verdict(qint64 nowMs) const
{
    if (!m_locked || live(nowMs))
        return Verdict::Keep;
    return m_everConnected ? Verdict::EndNow : Verdict::EndIfStarted;
}

QString LockRule::why(qint64 nowMs) const
{
    if (!m_locked)
        return QStringLiteral("open");
    if (m_doubled)
        return QStringLiteral("a second program connected beside the session's lock");
    if (m_lost)
        return QStringLiteral("the session's lock went away");
    if (!m_everConnected)
        return QStringLiteral("no session program connected");
    if (nowMs - m_lastHeard > lapseMs)
        return QStringLiteral("the session program stopped answering");
    if (!live(nowMs))
        return QStringLiteral("the session program does not show the lock");
    return QStringLiteral("locked, and the lock is shown");
}

} // namespace quendrix::station
