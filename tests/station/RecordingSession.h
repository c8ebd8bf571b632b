#pragma once

#include "LineBuffer.h"
#include "SessionControl.h"
#include "support/TestFiles.h"

#include <QStringList>

namespace quendrix::test {

// Stands in for logind: records each call with what the order lines 0, 2 and
// 3 of the command file held at that moment, and refuses the calls named in
// `failing`.
class RecordingSession : public station::SessionControl {
public:
    explicit RecordingSession(QString commandFile)
        : m_file(std::move(commandFile))
    {
    }
    void powerOff(Done done) override { record(QStringLiteral("power-off"), done); }
    void logOff(Done done) override { record(QStringLiteral("log-off"), done); }

    QStringList calls;
    QStringList failing;

private:
    void record(const QString& what, const Done& done)
    {
        const LineBuffer file(readFile(m_file));
        calls << QStringLiteral("%1 with orders %2%3%4")
                     .arg(what, file.line(0), file.line(2), file.line(3));
        done(failing.contains(what) ? QStringLiteral("refused") : QString());
    }
    QString m_file;
};

} // namespace quendrix::test
