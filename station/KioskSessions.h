#pragma once

#include "LogindSession.h"
#include "SessionControl.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QList>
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

// The service's hold on the kiosk account, through logind on the system bus:
// powers the station off, and ends the kiosk account whole (logind's
// TerminateUser: every session, the user manager and what it runs, such as a
// systemd-run --user unit), so nothing of the customer's outlives the paid
// time or a log-off order.
class KioskSessions : public SessionControl {
public:
    using Counted = std::function<void(int count, const QString& error)>;

    KioskSessions(QDBusConnection bus, uid_t kioskUid);

    void powerOff(Done done) override;
    // The log-off order: the account ends.
    void logOff(Done done) override;
    // Ends the account. An account with nothing running is ended already.
    void endAccount(Done done);
    // How many sessions logind lists for the kiosk account.
    void countSessions(Counted counted);
    // The display manager restarted through systemd, so that its automatic
    // login of the kiosk account runs again.
    void startDesktop(Done done);

    static inline const QString displayManagerUnit = QStringLiteral("lightdm.service");

private:
    void call(const QString& method, const QVariantList& args,
              std::function<void(const QDBusMessage&, const QString& error)> answer);

    QDBusConnection m_bus;
    LogindSession m_logind;
    uid_t m_kiosk;
};

} // namespace quendrix::station

Q_DECLARE_METATYPE(quendrix::station::LogindSessionEntry)
