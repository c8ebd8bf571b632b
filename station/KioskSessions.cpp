#include "KioskSessions.h"

#include "LogindSession.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <memory>

namespace quendrix::station {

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
    qDBusRegisterMetaType<LogindSessionEntry>();
    qDBusRegisterMetaType<QList<LogindSessionEntry>>();
}

KioskSessions::KioskSessions(QDBusConnection bus, uid_t kioskUid, qint64 startGraceMs,
                             Clock steadyMs)
    : m_bus(std::move(bus))
    , m_logind(m_bus)
    , m_kiosk(kioskUid)
    , m_graceMs(startGraceMs)
    , m_now(std::move(steadyMs))
{
    registerLogindTypes();
}

void KioskSessions::powerOff(Done done)
{
    m_logind.powerOff(std::move(done));
}

void KioskSessions::logOff(Done done)
{
    endSessions(false, [done = std::move(done)](int count, const QString& error) {
        done(error.isEmpty() && count == 0 ? QStringLiteral("no session of the kiosk account")
                                           : error);
    });
}

void KioskSessions::endAccount(Done done)
{
    call(QStringLiteral("TerminateUser"), {uint(m_kiosk)},
         [this, done = std::move(done)](const QDBusMessage&, const QString& error) {
             if (error.isEmpty() && sessionsEnded)
                 sessionsEnded();
             done(error);
         });
}

void KioskSessions::endSessions(bool onlyStarted, Ended ended)
{
    call(QStringLiteral("ListSessions"), {},
         [this, onlyStarted, ended = std::move(ended)](const QDBusMessage& reply,
                                                       const QString& error) {
             if (!error.isEmpty()) {
                 ended(0, error);
                 return;
             }
             const auto sessions =
                 qdbus_cast<QList<LogindSessionEntry>>(reply.arguments().value(0));
             const qint64 now = m_now();
             QStringList toEnd;
             QSet<QString> present;
             for (const LogindSessionEntry& s : sessions) {
                 if (s.uid != m_kiosk)
                     continue;
                 present.insert(s.id);
                 if (!m_firstSeen.contains(s.id))
                     m_firstSeen.insert(s.id, now);
                 const qint64 seen = m_firstSeen.value(s.id);
                 if (m_ended.contains(s.id) || (onlyStarted && now - seen < m_graceMs))
                     continue;
                 toEnd << s.id;
             }
             // Forget the sessions logind no longer lists.
             m_ended.intersect(present);
             for (auto it = m_firstSeen.begin(); it != m_firstSeen.end();)
                 it = present.contains(it.key()) ? std::next(it) : m_firstSeen.erase(it);
             if (toEnd.isEmpty()) {
                 ended(0, {});
                 return;
             }
             auto left = std::make_shared<int>(int(toEnd.size()));
             auto errors = std::make_shared<QStringList>();
             for (const QString& id : toEnd) {
                 m_ended.insert(id);
                 call(QStringLiteral("TerminateSession"), {id},
                      [this, left, errors, ended, n = int(toEnd.size())](const QDBusMessage&,
                                                                         const QString& err) {
                          if (!err.isEmpty())
                              *errors << err;
                          if (--*left != 0)
                              return;
                          if (n > errors->size() && sessionsEnded)
                              sessionsEnded();
                          ended(n - int(errors->size()), errors->join(QStringLiteral("; ")));
                      });
             }
         });
}

void KioskSessions::call(const QString& method, const QVariantList& args,
                         std::function<void(const QDBusMessage&, const QString& error)> answer)
{
    callLogind(m_bus, method, args, std::move(answer));
}

} // namespace quendrix::station
