// quendrix-station: makes this station obey the counter through its command file.
#include "CommandLine.h"
#include "ComputerName.h"
#include "Language.h"
#include "LogindSession.h"
#include "QuitOnSignals.h"
#include "StationApp.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    CommandLine cli(QStringLiteral("quendrix-station"),
                    QStringLiteral("The station program: locks this station while no time runs, "
                                   "shows the time left while it does, and carries out the "
                                   "counter's shut-down, log-off and close orders, all read from "
                                   "its command file under drive C. ServerPicker starts it."),
                    CommandLine::Kind::Windowed, CommandLine::Side::Station);
    const QCommandLineOption windowed(
        QStringLiteral("windowed"),
        QStringLiteral("For demos: the lock screen is an ordinary window, nothing grabbed"));
    // Not "--name": Qt takes that one for itself.
    const QCommandLineOption stationName(
        QStringLiteral("station-name"),
        QStringLiteral("The name the lock screen shows [default: this computer's name, as "
                       "ServerPicker registers it]"),
        QStringLiteral("NAME"));
    cli.addOption(windowed);
    cli.addOption(stationName);
    if (const auto status = cli.process(argc, argv))
        return *status;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("quendrix-station: no display; start it with the desktop session.\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    quendrix::installLanguage(app, cli.settings().language);
    const QString name =
        cli.isSet(stationName) ? cli.value(stationName) : picker::thisComputerName();

    QTextStream out(stdout);
    auto log = [&out](const QString& line) { out << "quendrix-station: " << line << Qt::endl; };
    station::LogindSession session;
    station::StationApp program({DrivePaths(cli.settings().driveC), name, cli.isSet(windowed)},
                                session, log);
    // exit(), not quit(): the lock refuses to close, and quit() asks it first.
    auto close = [] { QCoreApplication::exit(0); };
    station::QuitOnSignals signals_;
    QObject::connect(&signals_, &station::QuitOnSignals::quitRequested, &app, close);
    QObject::connect(&program, &station::StationApp::quitRequested, &app, close,
                     Qt::QueuedConnection);
    QObject::connect(&app, &QApplication::aboutToQuit, &program, [&] {
        program.finish();
        log(QStringLiteral("closed"));
    });
    // Closing the time window or a lock window must not end the program.
    app.setQuitOnLastWindowClosed(false);
    program.start();
    return app.exec();
}
