#pragma once

#include "Clock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

namespace quendrix::web {

// The bound on failed logins: after maxFailures failures within windowSecs,
// from one address or for one name, every login from there or for that
// name is refused, the right password included, until the oldest of those
// failures is older than the window. Memory is bounded: at most maxKept
// addresses and names are followed, the least recently failing given up.
class LoginGuard {
public:
    static constexpr int maxFailuresPerAddress = 20;
    static constexpr int maxFailuresPerName = 5;
    static constexpr qint64 windowSecs = 15 * 60;
    static constexpr int maxKept = 10000;

    explicit LoginGuard(const Clock& clock);

    bool allows(const QString& address, const QString& name);
    void failed(const QString& address, const QString& name);
    // A right password clears the name's failures (not the address's).
    void succeeded(const QString& name);

private:
    using Failures = QHash<QString, QList<QDateTime>>;
    bool full(Failures& failures, const QString& key, int bound);
    void add(Failures& failures, const QString& key);

    const Clock& m_clock;
    Failures m_byAddress;
    Failures m_byName;
};

} // namespace quendrix::web
