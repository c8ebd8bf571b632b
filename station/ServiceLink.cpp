/*
 * Holds the connection to the station's service, turns its lines into signals and reports back
 * what the program shows. start and the retry timer lead to connectNow; once connected, readLines
 * cuts the input into lines for take, and sayState answers them and the heartbeat. A failed or
 * closed connection ends in lost, which signals locked and arms the next try.
 */
#include "ServiceLink.h"

#include "ServiceProtocol.h"

namespace quendrix::station {

ServiceLink::ServiceLink(QString socketPath, std::function<bool()> showsLock, QObject* parent)
    : StationFeed(parent)
    , m_path(std::move(socketPath))
    , m_showsLock(std::move(showsLock))
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &ServiceLink::connectNow);
    m_heartbeat.setInterval(channel::heartbeatMs);
    connect(&m_heartbeat, &QTimer::timeout, this, &ServiceLink::sayState);
    connect(&m_socket, &QLocalSocket::connected, this, [this] {
        // Forgotten on success, so the same failure is logged again if it returns later.
        m_lastProblem.clear();
        emit logLine(QStringLiteral("connected to the service at ") + m_path);
        sayState();
        m_heartbeat.start();
    });
    connect(&m_socket, &QLocalSocket::readyRead, this, &ServiceLink::readLines);
    connect(&m_socket, &QLocalSocket::disconnected, this,
            [this] { lost(QStringLiteral("the service closed the connection")); });
    connect(&m_socket, &QLocalSocket::errorOccurred, this, [this] {
        if (m_socket.state() != QLocalSocket::ConnectedState)
            lost(m_socket.errorString());
    });
}

ServiceLink::~ServiceLink()
{
    // The socket says it closed while it goes; nothing here is left to hear it.
    m_socket.disconnect(this);
}

void ServiceLink::start()
{
    connectNow();
}

void ServiceLink::connectNow()
{
    if (m_socket.state() != QLocalSocket::UnconnectedState)
        return;
    m_socket.connectToServer(m_path);
}

void ServiceLink::lost(const QString& why)
{
    m_heartbeat.stop();
    // Without the service nobody vouches for paid time: show the lock.
    emit lockChanged(true);
    // Tries repeat every second, so a reason is logged only when it differs from the last one.
    if (why != m_lastProblem) {
        m_lastProblem = why;
        emit logLine(QStringLiteral("no service: %1; trying again every second").arg(why));
    }
    // One failure can arrive both as an error and as a disconnect; a retry already due is not put
    // off.
    if (!m_retry.isActive())
        m_retry.start();
}

void ServiceLink::readLines()
{
    // One signal may bring several lines or part of one; an unfinished line stays in the buffer
    // for the next.
    while (m_socket.canReadLine()) {
        QByteArray line = m_socket.readLine(channel::maxLine + 1);
        if (line.endsWith('\n'))
            line.chop(1);
        take(line);
    }
    if (m_socket.bytesAvailable() > channel::maxLine)
        m_socket.abort();
}

void ServiceLink::take(const QByteArray& line)
{
    const QByteArray word = line.left(line.indexOf(' '));
    const QByteArray rest = line.indexOf(' ') < 0 ? QByteArray() : line.mid(line.indexOf(' ') + 1);
    // Words that stand alone are compared with the whole line, the others with the part before the
    // first space: "open 90" gives "open" and "90".
    if (line == channel::locked) {
        emit lockChanged(true);
    } else if (word == channel::open) {
        bool ok = false;
        const int seconds = rest.toInt(&ok);
        emit lockChanged(false);
        // "open -" does not parse as a number, so the time is passed on as unknown, as is a
        // negative one.
        emit timeChanged(ok && seconds >= 0 ? std::optional<int>(seconds) : std::nullopt);
    } else if (word == channel::failed) {
        emit failed(QString::fromUtf8(rest));
    } else if (line == channel::close) {
        emit logLine(QStringLiteral("close order"));
        emit closeRequested();
        return;
    }
    // Said at once, so the service sees the lock follow without a heartbeat's delay.
    sayState();
}

void ServiceLink::sayState()
{
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return;
    // The function is asked afresh each time, so the line tells what is shown now and not what the
    // service last ordered.
    m_socket.write((m_showsLock() ? channel::showsLock : channel::showsTime) + '\n');
    m_socket.flush();
}

} // namespace quendrix::station
