#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace quendrix::test {

// A station program (the session program, the service) run as a separate
// process; its log lines (one per change of state, "program: line") are
// collected as they come, for the test to wait on.
class StationProcess : public QObject {
    Q_OBJECT
public:
    StationProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env)
    {
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_process.canReadLine()) {
                const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
                lines << line.section(QStringLiteral(": "), 1);
            }
        });
        m_process.start(program, args);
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
    int countStarting(const QString& start) const
    {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.startsWith(start); }));
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    QProcess& process() { return m_process; }

    QStringList lines;

private:
    QProcess m_process;
};

} // namespace quendrix::test
