// quendrix-station: makes this station obey the counter through its command file.
#include "ComputerName.h"
#include "LogindSession.h"
#include "QuitOnSignals.h"
#include "Settings.h"
#include "StationApp.h"

#include <QApplication>
#include <QTextStream>
#include <cstdio>

namespace {
// The program's own options besides the common settings.
struct StationOptions {
    bool windowed = false;
    QString name;
};

StationOptions stationOptions(const QStringList& args)
{
    StationOptions o;
    o.windowed = args.contains(QLatin1String("--windowed"));
    // Not "--name": Qt takes that one for itself.
    const qsizetype at = args.indexOf(QLatin1String("--station-name"));
    // The name the server knows this station by: the one ServerPicker registered.
    o.name =
        at >= 0 && at + 1 < args.size() ? args.at(at + 1) : quendrix::picker::thisComputerName();
    return o;
}
} // namespace

int main(int argc, char* argv[])
{
    using namespace quendrix;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("quendrix-station: no display; start it with the desktop session.\n", stderr);
        return 1;
    }
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const Settings settings = Settings::fromEnvironmentAndArguments(args);
    const StationOptions options = stationOptions(args);

    QTextStream out(stdout);
    auto log = [&out](const QString& line) { out << "quendrix-station: " << line << Qt::endl; };
    station::LogindSession session;
    station::StationApp program({DrivePaths(settings.driveC), options.name, options.windowed},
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
