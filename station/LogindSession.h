#pragma once

#include "SessionControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <functional>

namespace quendrix::station {

// systemd-logind on the system bus (org.freedesktop.login1): PowerOff for a
// shut-down, TerminateSession of the caller's own session for a log-off. The
// calls do not block; their answer comes back on the event loop. Without
// interactive authentication: the caller's account must be allowed (the
// service's, by its polkit rule). The service ends the kiosk's sessions
// through KioskSessions, which powers off through this.
class LogindSession : public SessionControl {
public:
    explicit LogindSession(QDBusConnection bus = QDBusConnection::systemBus());

    void powerOff(Done done) override;
    void logOff(Done done) override;

    // The session to end: $XDG_SESSION_ID when set, else logind's "auto" (the
    // caller's session, or its user's graphical one).
    static QString sessionToEnd();

private:
    void call(const QString& method, const QVariantList& args, Done done);

    QDBusConnection m_bus;
};

// One call to logind's manager, not blocking; answer gets the reply, and an
// empty error text on success or the reason it failed.
void callLogind(const QDBusConnection& bus, const QString& method, const QVariantList& args,
                std::function<void(const QDBusMessage& reply, const QString& error)> answer);

} // namespace quendrix::station
