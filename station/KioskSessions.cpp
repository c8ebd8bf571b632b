/*
 * Sends requests about the kiosk account to logind, and the display manager's restart to systemd,
 * over one bus connection. Results come back through callbacks, where an empty error text means
 * success. Ending sessions and starting the desktop are separate calls, and the caller decides
 * their order.
 */
#include "KioskSessions.h"

#include "LogindSession.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <algorithm>

namespace quendrix::station {

// The fields must go out and come in with the same order and types as logind's susso structure, so
// a change here needs the same change in the reading operator and in LogindSessionEntry.
QDBusArgument& operator<<(QDBusArgument& out, const LogindSessionEntry& s)
{
    out.beginStructure();
    out << s.id << s.uid << s.user << s.seat << s.path;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, LogindSessionEntry& s)
{
    in.beginStructure();
    in >> s.id >> s.uid >> s.user >> s.seat >> s.path;
    in.endStructure();
    return in;
}

void registerLogindTypes()
{
    // The list needs its own registration, because QtDBus treats it as a separate type from its
    // entries.
    qDBusRegisterMetaType<LogindSessionEntry>();
    qDBusRegisterMetaType<QList<LogindSessionEntry>>();
}

KioskSessions::KioskSessions(QDBusConnection bus, uid_t kioskUid)
    : m_bus(std::move(bus))
    , m_logind(m_bus)
    , m_kiosk(kioskUid)
{
    registerLogindTypes();
}

void KioskSessions::powerOff(Done done)
{
    m_logind.powerOff(std::move(done));
}

void KioskSessions::logOff(Done done)
{
    endAccount(std::move(done));
}

void KioskSessions::endAccount(Done done)
{
    // The argument must be a uint, as QtDBus derives the D-Bus signature from the variant's type
    // and TerminateUser expects "u".
    call(QStringLiteral("TerminateUser"), {uint(m_kiosk)},
         [done = std::move(done)](const QDBusMessage&, const QString& error) {
             // logind's answer for an account with no session and no user manager.
             done(error.startsWith(QLatin1String("org.freedesktop.login1.NoSuchUser")) ? QString()
                                                                                       : error);
         });
}

void KioskSessions::countSessions(Counted counted)
{
    call(QStringLiteral("ListSessions"), {},
         [this, counted = std::move(counted)](const QDBusMessage& reply, const QString& error) {
             if (!error.isEmpty()) {
                 // With an error the count is 0 as well, so the receiver must look at the error
                 // before it takes 0 to mean no sessions.
                 counted(0, error);
                 return;
             }
             const auto sessions =
                 qdbus_cast<QList<LogindSessionEntry>>(reply.arguments().value(0));
             // Matching goes by uid and not by user name or seat, so a session of the account
             // counts wherever it runs.
             counted(int(std::count_if(
                         sessions.cbegin(), sessions.cend(),
                         [this](const LogindSessionEntry& s) { return s.uid == m_kiosk; })),
                     {});
         });
}

void KioskSessions::startDesktop(Done done)
{
    if (!m_bus.isConnected()) {
        // Here done runs before startDesktop returns; otherwise it runs later, from the event
        // loop.
        done(QStringLiteral("no system bus"));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.systemd1"), QStringLiteral("/org/freedesktop/systemd1"),
        QStringLiteral("org.freedesktop.systemd1.Manager"), QStringLiteral("RestartUnit"));
    message.setArguments({displayManagerUnit, QStringLiteral("replace")});
    // The watcher has no parent and is its own context, so it deletes itself after the answer and
    // does not depend on this object still being there.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, 25000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<> reply = *w;
                         w->deleteLater();
                         // systemd answers with a job once the restart is queued, so an empty text
                         // means the restart was accepted, not that the desktop is up.
                         done(reply.isError() ? reply.error().name() + QStringLiteral(": ") +
                                                    reply.error().message()
                                              : QString());
                     });
}

void KioskSessions::call(const QString& method, const QVariantList& args,
                         std::function<void(const QDBusMessage&, const QString& error)> answer)
{
    callLogind(m_bus, method, args, std::move(answer));
}

} // namespace quendrix::station
