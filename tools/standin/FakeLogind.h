#pragma once

#include "KioskSessions.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace quendrix::test {

// A D-Bus bus of the test's own (dbus-daemon), standing in for the system bus.
// Every account may connect: the service under test runs as another one.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Empty when the daemon could not start (the reason is in error()).
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // A connection of this process to the bus, under a name of the caller's.
    QDBusConnection connect(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};

// The part of systemd-logind the station uses, served on a PrivateBus. It
// records each call but ListSessions, with what `observe` returned at the
// moment of the call (e.g. the command file's line), and fails the calls it
// is told to.
class FakeLogind : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    struct Call {
        QString method;
        QVariantList args;
        QString observed;
    };

    explicit FakeLogind(const PrivateBus& bus, std::function<QString()> observe = {});
    ~FakeLogind() override;
    bool registered() const { return m_registered; }

    QList<Call> calls;
    // Methods answered with an error instead of success.
    QStringList failing;
    // What ListSessions answers.
    QList<station::LogindSessionEntry> sessions;
    // Told of each call once recorded.
    std::function<void(const Call&)> heard;

    int count(const QString& method) const;

public slots:
    void PowerOff(bool interactive);
    void TerminateSession(const QString& sessionId);
    void TerminateUser(uint uid);
    QList<quendrix::station::LogindSessionEntry> ListSessions();

private:
    void record(const QString& method, const QVariantList& args);

    QDBusConnection m_bus;
    std::function<QString()> m_observe;
    bool m_registered = false;
};

} // namespace quendrix::test
