// QuendrixServer: the café's counter program.
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Settings.h"
#include "Share.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Without this check Qt aborts with a platform-plugin dump.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("QuendrixServer: no display; run it in a desktop session or under xvfb-run.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    quendrix::ServerApp::configureApplication(app);
    const auto settings = quendrix::Settings::fromEnvironmentAndArguments(app.arguments().mid(1));
    // The card program and a restarted copy find the same tree.
    settings.exportToEnvironment();
    quendrix::BoxMessages messages;
    quendrix::ProcessLauncher launcher;
    // One SMB worker per board slot, started ahead, so the first probes do not
    // each wait for a cold connection.
    constexpr int slotCount = 12;
    quendrix::ServerApp server(settings, quendrix::makeShare(settings, slotCount), messages,
                               launcher);
    QObject::connect(&server, &quendrix::ServerApp::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    server.start();
    return app.exec();
}
