// quendrix-station-sim: keeps a station's client folder alive for the demo.
//   quendrix-station-sim --net-root DIR NAME [--interval-ms N]
// Writes the connection marker, prints each change of the command file and
// takes the marker away again on SIGINT or SIGTERM.
#include "Settings.h"
#include "StationSimulator.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <csignal>

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int)
{
    stopRequested = 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const auto settings = quendrix::Settings::fromEnvironmentAndArguments(args);
    int intervalMs = 250;
    QString name;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--interval-ms") && i + 1 < args.size())
            intervalMs = std::max(10, args[++i].toInt());
        else if (args[i].startsWith(QLatin1String("--")))
            ++i;
        else
            name = args[i];
    }
    QTextStream out(stdout);
    QTextStream err(stderr);
    if (settings.netRoot.isEmpty() || name.isEmpty()) {
        err << "usage: quendrix-station-sim --net-root DIR NAME [--interval-ms N]\n";
        return 2;
    }
    quendrix::setup::StationSimulator sim(settings.netRoot, name);
    if (const QString error = sim.start(); !error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    std::signal(SIGINT, requestStop);
    std::signal(SIGTERM, requestStop);
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, &app, [&] {
        if (stopRequested) {
            sim.stop();
            app.quit();
            return;
        }
        for (const QString& change : sim.poll())
            out << change << Qt::endl;
    });
    timer.start(intervalMs);
    return app.exec();
}
