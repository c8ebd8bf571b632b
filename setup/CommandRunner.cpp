/*
 * Runs one program to its end, with its input written first and its output gathered after. A
 * failed start, a timeout or a bad exit each becomes an error text opening with the command line.
 */
#include "CommandRunner.h"

#include <QProcess>

namespace quendrix::setup {

namespace {
constexpr int commandBoundMs = 120000;
}

Result<QByteArray> ProcessRunner::run(const QStringList& argv, const QByteArray& input)
{
    const QString shown = argv.join(u' ');
    if (argv.isEmpty())
        return fail(QStringLiteral("No command to run"));
    QProcess process;
    process.setProgram(argv.constFirst());
    process.setArguments(argv.mid(1));
    process.start();
    if (!process.waitForStarted())
        return fail(QStringLiteral("%1: %2").arg(shown, process.errorString()));
    process.write(input);
    // A tool that reads to the end of its input would otherwise wait until the bound ran out.
    process.closeWriteChannel();
    if (!process.waitForFinished(commandBoundMs)) {
        process.kill();
        process.waitForFinished();
        return fail(QStringLiteral("%1: no end after %2 s").arg(shown).arg(commandBoundMs / 1000));
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        const QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        // A crash leaves no exit code to report, so it shows as -1.
        return fail(QStringLiteral("%1: exit status %2%3")
                        .arg(shown)
                        .arg(process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1)
                        .arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said));
    }
    return process.readAllStandardOutput();
}

} // namespace quendrix::setup
