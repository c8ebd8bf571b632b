// The server program as main.cpp builds it, which then chooses timed working
// and presses the open buttons of the slots named on its command line, as an
// operator would. The journal kill test runs it and ends it with SIGKILL.
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Settings.h"
#include "Share.h"
#include "TForm1.h"

#include <QApplication>
#include <QPushButton>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    quendrix::ServerApp::configureApplication(app);
    const QStringList args = app.arguments().mid(1);
    const auto settings = quendrix::Settings::fromEnvironmentAndArguments(args);
    quendrix::RecordedMessages messages;
    quendrix::ProcessLauncher launcher;
    quendrix::ServerApp server(settings, quendrix::makeShare(settings), messages, launcher);
    QObject::connect(&server, &quendrix::ServerApp::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    server.start();
    server.chooseTimedWorking();
    for (int i = 0; i + 1 < args.size(); ++i)
        if (args.at(i) == QLatin1String("--open"))
            server.form1().slot(args.at(i + 1).toInt()).open->click();
    return app.exec();
}
