// quendrix-station: what the customer sees of the station's state, as the
// system service quendrix-stationd tells it.
#include "CommandLine.h"
#include "ComputerName.h"
#include "Language.h"
#include "QuitOnSignals.h"
#include "ServiceLink.h"
#include "ServiceProtocol.h"
#include "StationApp.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

// Sets up the options, the display check, the link to the service and the station's program, then
// runs the event loop until something asks to exit.
int main(int argc, char* argv[])
{
    using namespace quendrix;
    CommandLine cli(QStringLiteral("quendrix-station"),
                    QStringLiteral("The station's session program: locks the screen while no time "
                                   "runs and shows the time left while it does, as the station's "
                                   "service quendrix-stationd tells it. Started with the kiosk "
                                   "session."),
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
    // The default is given twice: once inside the help text, once as the value used when the
    // option is absent.
    const QCommandLineOption socket(QStringLiteral("socket"),
                                    QStringLiteral("The service's channel [default: %1]")
                                        .arg(QString::fromLatin1(station::channel::defaultSocket)),
                                    QStringLiteral("PATH"),
                                    QString::fromLatin1(station::channel::defaultSocket));
    cli.addOption(windowed);
    cli.addOption(stationName);
    cli.addOption(socket);
    if (const auto status = cli.process(argc, argv))
        return *status;
    // Checked before QApplication is made, because Qt aborts the process when it finds no display.
    // Any one of the three variables being set is enough to go on.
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
    // Qt::endl flushes, so each line appears at once even when stdout is a pipe or a file.
    auto log = [&out](const QString& line) { out << "quendrix-station: " << line << Qt::endl; };
    // The link and the program need each other. The link is made first with a callback through
    // this pointer, which answers false until the program exists.
    station::StationApp* shown = nullptr;
    station::ServiceLink link(cli.value(socket), [&shown] { return shown && shown->showsLock(); });
    station::StationApp program({name, cli.isSet(windowed)}, link, log);
    shown = &program;
    // exit(), not quit(): the lock refuses to close, and quit() asks it first.
    auto close = [] { QCoreApplication::exit(0); };
    // The underscore avoids Qt's signals macro.
    station::QuitOnSignals signals_;
    QObject::connect(&signals_, &station::QuitOnSignals::quitRequested, &app, close);
    // Queued, so a request made during start(), before exec() runs, still counts: exit() does
    // nothing without a running loop.
    QObject::connect(&program, &station::StationApp::quitRequested, &app, close,
                     Qt::QueuedConnection);
    // Sent as the event loop ends, while program and log still exist.
    QObject::connect(&app, &QApplication::aboutToQuit, &program,
                     [&] { log(QStringLiteral("closed")); });
    // Closing the time window or a lock window must not end the program.
    app.setQuitOnLastWindowClosed(false);
    // Started only after every connection is made, so no early quit request is missed.
    program.start();
    link.start();
    return app.exec();
}
