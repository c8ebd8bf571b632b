/*
 * Keeps the times of recent failed logins by address and by name. allows() drops the expired times
 * and compares the rest with each bound, failed() adds to both tables, and succeeded() clears the
 * name only.
 */
#include "LoginGuard.h"

namespace quendrix::web {

LoginGuard::LoginGuard(const Clock& clock)
    : m_clock(clock)
{
}

bool LoginGuard::full(Failures& failures, const QString& key, int bound)
{
    const auto it = failures.find(key);
    if (it == failures.end())
        return false;
    const QDateTime since = m_clock.now().addSecs(-windowSecs);
    // A failure exactly 900 seconds old is dropped too.
    it->removeIf([&](const QDateTime& t) { return t <= since; });
    // No empty list may stay in the table: add() calls constLast() on each one.
    if (it->isEmpty()) {
        failures.erase(it);
        return false;
    }
    return it->size() >= bound;
}

void LoginGuard::add(Failures& failures, const QString& key)
{
    // Only a new key can push another out; the scan finds the one whose latest failure is oldest.
    if (!failures.contains(key) && failures.size() >= maxKept) {
        auto stalest = failures.begin();
        for (auto it = failures.begin(); it != failures.end(); ++it) {
            if (it->constLast() < stalest->constLast())
                stalest = it;
        }
        failures.erase(stalest);
    }
    failures[key].append(m_clock.now());
}

bool LoginGuard::allows(const QString& address, const QString& name)
{
    // Both are worked out before the test, so both tables are trimmed even when the address is
    // already refused.
    const bool addressFull = full(m_byAddress, address, maxFailuresPerAddress);
    const bool nameFull = full(m_byName, name, maxFailuresPerName);
    return !addressFull && !nameFull;
}

void LoginGuard::failed(const QString& address, const QString& name)
{
    add(m_byAddress, address);
    add(m_byName, name);
}

void LoginGuard::succeeded(const QString& name)
{
    m_byName.remove(name);
}

} // namespace quendrix::web
