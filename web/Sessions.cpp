/*
 * Issues, looks up and ends log-in tokens kept in one hash table under their SHA-256. start clears
 * expired entries and makes room before it inserts, then hands out the token itself; ownerOf and
 * end hash the text they are given to find the entry again. Expiry is measured on the clock passed
 * in.
 */
#include "Sessions.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace quendrix::web {

namespace {
// 32 bytes are 256 bits, at 6 bits a character 43 characters without padding: the length ownerOf
// checks, so the two must change together.
constexpr int tokenBytes = 32;
constexpr auto tokenEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;
} // namespace

Sessions::Sessions(const Clock& clock)
    : m_clock(clock)
{
}

QByteArray Sessions::keyOf(const QString& token)
{
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256);
}

void Sessions::dropExpired()
{
    const QDateTime now = m_clock.now();
    m_sessions.removeIf([&](const auto& entry) { return entry.value().expires <= now; });
}

QString Sessions::start(const QString& owner)
{
    dropExpired();
    // Bounded memory: the oldest session gives way.
    if (m_sessions.size() >= maxSessions) {
        // All sessions last equally long, so the earliest expiry marks the oldest log-in.
        auto oldest = m_sessions.begin();
        for (auto it = m_sessions.begin(); it != m_sessions.end(); ++it) {
            if (it->expires < oldest->expires)
                oldest = it;
        }
        m_sessions.erase(oldest);
    }
    QByteArray raw(tokenBytes, Qt::Uninitialized);
    randombytes_buf(raw.data(), size_t(raw.size()));
    const QString token = QString::fromLatin1(raw.toBase64(tokenEncoding));
    m_sessions.insert(keyOf(token), {owner, m_clock.now().addSecs(lifetimeSecs)});
    return token;
}

std::optional<QString> Sessions::ownerOf(const QString& token)
{
    // Only our own tokens' shape is looked up at all.
    if (token.size() != 43)
        return std::nullopt;
    const auto it = m_sessions.constFind(keyOf(token));
    if (it == m_sessions.constEnd())
        return std::nullopt;
    if (it->expires <= m_clock.now()) {
        m_sessions.erase(it);
        return std::nullopt;
    }
    return it->owner;
}

void Sessions::end(const QString& token)
{
    m_sessions.remove(keyOf(token));
}

} // namespace quendrix::web
