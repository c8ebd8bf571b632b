/*
 * Runs a dbus-daemon of its own and answers on it under logind's service name. PrivateBus writes
 * the configuration, starts the daemon and keeps the address it prints; FakeLogind connects to
 * that address and exports its slots. The slots that order something go through record(), which
 * notes the call, tells the listener and then sends the error if one is asked for. The PrivateBus
 * should outlive the FakeLogind, since its destructor ends the daemon.
 */
#include "FakeLogind.h"

#include <QFile>
#include <QUuid>

namespace quendrix::test {

namespace {
// Anyone may own and call anything: the bus lives as long as one test.
const char* const config = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
} // namespace

PrivateBus::PrivateBus()
{
    const QString conf = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(QString::fromLatin1(config).arg(m_dir.path()).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write ") + conf;
        return;
    }
    // Closing writes out the buffered text, which must be on disk before the daemon reads it.
    file.close();
    // QTemporaryDir makes its folder for the owner alone. Other accounts need to read and enter it
    // to reach the bus's socket inside.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                            QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::ExeOther);
    // With --nofork the daemon stays the very process QProcess started, so the destructor can end
    // it. The address goes to standard output, which is read below.
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + conf, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted()) {
        m_error = QStringLiteral("dbus-daemon: ") + m_daemon.errorString();
        return;
    }
    // Ends at a whole line, or when the daemon exits or prints nothing for 30 seconds. If nothing
    // came, the address stays empty and the daemon's error output becomes the reason.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(30000)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon printed no address: ") +
                  QString::fromUtf8(m_daemon.readAllStandardError());
}

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        // The daemon gets five seconds to end by itself before it is killed; the last wait
        // collects the killed process.
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
        m_daemon.waitForFinished();
    }
}

QDBusConnection PrivateBus::connect(const QString& name) const
{
    return QDBusConnection::connectToBus(m_address, name);
}

// The UUID gives each instance a connection of its own, as connectToBus() hands back the existing
// one for a name already in use.
FakeLogind::FakeLogind(const PrivateBus& bus, std::function<QString()> observe)
    : m_bus(bus.connect(QStringLiteral("fake-logind-") + QUuid::createUuid().toString()))
    , m_observe(std::move(observe))
{
    station::registerLogindTypes();
    // The object is registered before the service name, so a client that sees the name appear
    // finds the object there. The first step that fails skips the rest.
    m_registered = m_bus.isConnected() &&
                   m_bus.registerObject(QStringLiteral("/org/freedesktop/login1"), this,
                                        QDBusConnection::ExportAllSlots) &&
                   m_bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

FakeLogind::~FakeLogind()
{
    m_bus.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(m_bus.name());
}

int FakeLogind::count(const QString& method) const
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const Call& c) { return c.method == method; }));
}

void FakeLogind::PowerOff(bool interactive)
{
    record(QStringLiteral("PowerOff"), {interactive});
}

void FakeLogind::TerminateSession(const QString& sessionId)
{
    record(QStringLiteral("TerminateSession"), {sessionId});
}

void FakeLogind::TerminateUser(uint uid)
{
    // As logind does: the account's sessions are gone.
    sessions.removeIf([uid](const station::LogindSessionEntry& s) { return s.uid == uid; });
    // Recorded after the removal, so observe and heard already see the list without this account's
    // sessions.
    record(QStringLiteral("TerminateUser"), {uid});
}

QList<station::LogindSessionEntry> FakeLogind::ListSessions()
{
    // sendErrorReply() marks the call as answered, so the list returned below is not sent as a
    // second reply.
    if (failing.contains(QStringLiteral("ListSessions")))
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NotAllowed"),
                       QStringLiteral("refused by the test"));
    return sessions;
}

// heard runs before the error reply goes out. It gets a reference into calls, so it must not
// change that list while still using its argument. A method named in failing must be called over
// D-Bus, for there is no message to answer otherwise.
void FakeLogind::record(const QString& method, const QVariantList& args)
{
    calls << Call{method, args, m_observe ? m_observe() : QString()};
    if (heard)
        heard(calls.constLast());
    if (failing.contains(method))
        sendErrorReply(QStringLiteral("org.freedesktop.login1.NotAllowed"),
                       QStringLiteral("refused by the test"));
}

} // namespace quendrix::test
