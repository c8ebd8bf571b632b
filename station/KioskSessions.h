#pragma once

#include "LogindSession.h"
#include "SessionControl.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace quendrix::station {

// One entry of logind's ListSessions: a(susso).
struct LogindSessionEntry {
    QString id;
    uint uid = 0;
    QString user;
    QString seat;
    QDBusObjectPath path;
};
QDBusArgument& operator<<(QDBusArgument& out, const LogindSessionEntry& s);
const QDBusArgument& operator>>(const QDBusArgument& in, LogindSessionEntry& s);
void registerLogindTypes();

// The service's hold on the kiosk account's sessions, through logind on the
// system bus: powers the station off, and ends the kiosk's sessions (the
// log-off order, and a session without its lock). A session seen for the
// first time gets startGraceMs to start its session program before it may be
// ended for never having one; a session already ended is not asked again.
class KioskSessions : public SessionControl {
public:
    using Ended = std::function<void(int count, const QString& error)>;
    using Clock = std::function<qint64()>;

    KioskSessions(QDBusConnection bus, uid_t kioskUid, qint64 startGraceMs, Clock steadyMs);

    void powerOff(Done done) override;
    void logOff(Done done) override;
    // Ends the kiosk's sessions; with onlyStarted, those past their grace.
    void endSessions(bool onlyStarted, Ended ended);
    // Ends the kiosk account whole (logind's TerminateUser): every session,
    // the user manager and what it runs (systemd-run --user units), so
    // nothing of the customer's outlives the paid time.
    void endAccount(Done done);
    // Told whenever logind ended one or more sessions, whatever asked it (the
    // log-off order or the lock rule).
    std::function<void()> sessionsEnded;

private:
    void call(const QString& method, const QVariantList& args,
              std::function<void(const QDBusMessage&, const QString& error)> answer);

    QDBusConnection m_bus;
    LogindSession m_logind;
    uid_t m_kiosk;
    qint64 m_graceMs;
    Clock m_now;
    QHash<QString, qint64> m_firstSeen;
    QSet<QString> m_ended;
};

} // namespace quendrix::station

Q_DECLARE_METATYPE(quendrix::station::LogindSessionEntry)
