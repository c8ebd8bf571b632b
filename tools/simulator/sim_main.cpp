// quendrix-station-sim: keeps a station's client folder alive for the demo.
//   quendrix-station-sim --net-root DIR NAME [--interval-ms N]
// Writes the connection marker, prints each change of the command file and
// takes the marker away again on SIGINT or SIGTERM.
#include "CommandLine.h"
#include "StationSimulator.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <memory>
#include <vector>

namespace {
// The handler only sets this flag, since very little is allowed inside a signal handler. The
// timer's callback does the real work at its next tick, so with the default interval the stop
// comes up to about 250 ms after the signal.
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(
        QStringLiteral("quendrix-station-sim"),
        QStringLiteral("Keeps the client folder of each station NAME under the net root alive "
                       "for the demo: writes its connection marker and prints each change of its "
                       "command file. Needs --net-root."));
    const QCommandLineOption interval(QStringLiteral("interval-ms"),
                                      QStringLiteral("How often to look, in milliseconds"),
                                      QStringLiteral("N"), QStringLiteral("250"));
    cli.addOption(interval);
    cli.addPositionalArgument(QStringLiteral("NAME"), QStringLiteral("A station's name."),
                              QStringLiteral("NAME..."));
    // A status here means the program ends now with that exit code; the options are read only past
    // this point.
    if (const auto status = cli.process(argc, argv))
        return *status;
    bool ok = false;
    const int intervalMs = cli.value(interval).toInt(&ok);
    // toInt() clears ok for empty text, for text that is no whole number and for a number too big
    // for int, so these are refused together with values below 10.
    if (!ok || intervalMs < 10)
        return cli.refuse(QStringLiteral("Bad value '%1' for --interval-ms: not a whole number "
                                         "of 10 or more.")
                              .arg(cli.value(interval)));
    const QStringList names = cli.positionalArguments();
    if (cli.settings().netRoot.isEmpty() || names.isEmpty())
        return cli.refuse(QStringLiteral("Needs --net-root DIR and a NAME."));

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    // A hall of stations in one process: each looked at in turn, every interval.
    std::vector<std::unique_ptr<quendrix::setup::StationSimulator>> sims;
    for (const QString& name : names) {
        sims.push_back(
            std::make_unique<quendrix::setup::StationSimulator>(cli.settings().netRoot, name));
        // One station that cannot start ends the whole program. The failed one is already in sims,
        // so the loop stops it along with those started before it and their markers do not stay
        // behind.
        if (const quendrix::Result<> started = sims.back()->start(); !started.ok()) {
            err << started.error() << '\n';
            for (auto& started : sims)
                started->stop();
            return 1;
        }
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        // Looked at before any poll, because poll() would put back the markers that stop() has
        // just removed. The return matters for the same reason: quit() only ends the event loop
        // after this callback is done.
        if (stopRequested) {
            for (auto& sim : sims)
                sim->stop();
            app.quit();
            return;
        }
        // Qt::endl flushes after each change, so the lines appear at once even when the output
        // goes to a pipe or a file.
        for (auto& sim : sims)
            for (const QString& change : sim->poll())
                out << change << Qt::endl;
    });
    timer.start(intervalMs);
    return app.exec();
}
