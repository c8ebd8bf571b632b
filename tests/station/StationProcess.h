#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace quendrix::test {

// quendrix-station run as a separate process; its log lines (one per change
// of state) are collected as they come, for the test to wait on.
class StationProcess : public QObject {
    Q_OBJECT
public:
    StationProcess(const QStringList& args, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                lines << line.section(QStringLiteral("quendrix-station: "), 1);
            }
        });
        m_process.start(QStringLiteral(QUENDRIX_STATION_PROGRAM), args);
    }
    ~StationProcess() override
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished();
        }
    }

    int count(const QString& line) const { return int(lines.count(line)); }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

    QStringList lines;

private:
    QProcess m_process;
};

} // namespace quendrix::test
