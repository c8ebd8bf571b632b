/*
 * Sends power-off and log-off requests to systemd-logind over D-Bus without waiting for the reply.
 * Both go through call, which passes on only the error text, and then through callLogind, which
 * also hands over the reply itself. The answer normally comes from the event loop, but without a
 * bus connection it runs before callLogind returns, so callers must be ready for both.
 */
#include "LogindSession.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace quendrix::station {

namespace {
const QString service = QStringLiteral("org.freedesktop.login1");
const QString managerPath = QStringLiteral("/org/freedesktop/login1");
const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
// A call without a reply fails after this time, so the answer still comes, with an error.
constexpr int callTimeoutMs = 10000;
} // namespace

LogindSession::LogindSession(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

QString LogindSession::sessionToEnd()
{
    // A variable that is set but empty is treated like one that is not set.
    const QString id = qEnvironmentVariable("XDG_SESSION_ID");
    return id.isEmpty() ? QStringLiteral("auto") : id;
}

void LogindSession::powerOff(Done done)
{
    call(QStringLiteral("PowerOff"), {false}, std::move(done));
}

void LogindSession::logOff(Done done)
{
    call(QStringLiteral("TerminateSession"), {sessionToEnd()}, std::move(done));
}

void LogindSession::call(const QString& method, const QVariantList& args, Done done)
{
    // The lambda holds done and not this, so a reply can still be delivered after the
    // LogindSession is gone.
    callLogind(
        m_bus, method, args,
        [done = std::move(done)](const QDBusMessage&, const QString& error) { done(error); });
}

void callLogind(const QDBusConnection& bus, const QString& method, const QVariantList& args,
                std::function<void(const QDBusMessage& reply, const QString& error)> answer)
{
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        answer({}, QStringLiteral("no system bus: ") +
                       (why.isEmpty() ? QStringLiteral("not connected") : why));
        return;
    }
    QDBusMessage message =
        QDBusMessage::createMethodCall(service, managerPath, managerInterface, method);
    message.setArguments(args);
    QDBusConnection b = bus;
    // The watcher has no parent and deletes itself once finished. It is also the context of the
    // connection, so the stored answer goes with it.
    auto* watcher = new QDBusPendingCallWatcher(b.asyncCall(message, callTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [answer = std::move(answer)](QDBusPendingCallWatcher* w) {
                         const QDBusPendingReply<> reply = *w;
                         w->deleteLater();
                         answer(reply.reply(), reply.isError()
                                                   ? reply.error().name() + QStringLiteral(": ") +
                                                         reply.error().message()
                                                   : QString());
                     });
}

} // namespace quendrix::station
