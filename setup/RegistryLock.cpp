#include "RegistryLock.h"

#include "Clock.h"
#include "Share.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QUuid>

namespace quendrix::picker {

RegistryLock::RegistryLock(Share& share, QString lockPath, const QString& owner, Clock& clock,
                           LockTiming timing)
    : m_share(share)
    , m_path(std::move(lockPath))
    , m_clock(clock)
    , m_timing(timing)
{
    // Who holds it, for a person looking at a left-over lock; the uuid makes
    // every holder's content different, which the stale rule relies on.
    const QByteArray uuid = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);
    m_token = owner.toUtf8() + ' ' + QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
              uuid + "\r\n";
    m_asidePath = m_path + QLatin1Char('.') + QString::fromLatin1(uuid);
}

RegistryLock::~RegistryLock()
{
    release();
}

QString RegistryLock::lockPathFor(const QString& registryPath)
{
    return registryPath + QStringLiteral(".lock");
}

IoResult RegistryLock::acquire()
{
    const qint64 start = m_clock.steadyMs();
    QByteArray seen;
    qint64 seenSince = -1;
    for (;;) {
        bool taken = false;
        const IoResult created = m_share.createExclusive(m_path, m_token, &taken);
        if (created.ok()) {
            m_held = true;
            return created;
        }
        if (!taken)
            return created;
        // Someone holds it. A live holder finishes within moments and the next
        // one writes a new token; content that never moves is a dead holder's.
        const IoResult held = m_share.read(m_path);
        const qint64 now = m_clock.steadyMs();
        if (held.ok() && held.data == m_token) {
            // Our own, from an earlier try that found it set aside for a
            // moment by a station checking it: only we write our token.
            m_held = true;
            return IoResult::success();
        }
        if (held.ok()) {
            if (seenSince < 0 || held.data != seen) {
                seen = held.data;
                seenSince = now;
            } else if (now - seenSince >= m_timing.staleMs) {
                takeAwayIf(seen);
                seenSince = -1;
                continue;
            }
        }
        if (now - start >= m_timing.waitMs) {
            return IoResult::failure(QStringLiteral("The station registry stayed locked: ") +
                                     QString::fromUtf8(seen).trimmed());
        }
        const int jitter =
            m_timing.retryMs > 0 ? QRandomGenerator::global()->bounded(m_timing.retryMs + 1) : 0;
        m_clock.pause(m_timing.retryMs + jitter);
    }
}

bool RegistryLock::stillHeld()
{
    if (!m_held)
        return false;
    const IoResult now = m_share.read(m_path);
    return now.ok() && now.data == m_token;
}

void RegistryLock::release()
{
    if (!m_held)
        return;
    m_held = false;
    takeAwayIf(m_token);
}

void RegistryLock::takeAwayIf(const QByteArray& content)
{
    // A read and then a remove are two steps: between them another station
    // may take the stale lock away and make its own, which the remove would
    // then delete. A rename takes one particular file away, whole, under a
    // name nobody else uses; only what is found under that name is checked
    // and removed.
    if (!m_share.rename(m_path, m_asidePath).ok())
        return; // gone already, or another station took it first
    const IoResult taken = m_share.read(m_asidePath);
    if (taken.ok() && taken.data == content) {
        m_share.remove(m_asidePath);
        return;
    }
    // A lock somebody made after the one judged: give it back. Should a third
    // station have made one in that instant, one of the two is replaced, and
    // its holder finds out at its check before it saves.
    if (!m_share.rename(m_asidePath, m_path).ok())
        m_share.remove(m_asidePath);
}

} // namespace quendrix::picker
