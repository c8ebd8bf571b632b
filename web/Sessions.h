#pragma once

#include "Clock.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace quendrix::web {

// The owners' logged-in sessions, in memory (a restart logs everyone out).
// A session is a 256-bit random token from the system's secure source, sent
// as a cookie; only its SHA-256 is kept, so nothing kept here could be
// replayed as a cookie. A session lasts a fixed time from its log-in.
class Sessions {
public:
    static constexpr qint64 lifetimeSecs = 8 * 60 * 60;
    static constexpr int maxSessions = 1000;

    explicit Sessions(const Clock& clock);

    // A new session for owner: the token for its cookie.
    QString start(const QString& owner);
    // The owner of a token's live session, or nothing: unknown, altered,
    // forged or expired tokens alike.
    std::optional<QString> ownerOf(const QString& token);
    void end(const QString& token);

private:
    struct Session {
        QString owner;
        QDateTime expires;
    };
    static QByteArray keyOf(const QString& token);
    void dropExpired();

    const Clock& m_clock;
    QHash<QByteArray, Session> m_sessions;
};

} // namespace quendrix::web
