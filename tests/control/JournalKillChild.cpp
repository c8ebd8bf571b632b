// The server program as main.cpp builds it, which then chooses timed working
// and presses the open buttons of the slots named on its command line, as an
// operator would. The journal kill test runs it and ends it with SIGKILL.
#include "CommandLine.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Share.h"
#include "TForm1.h"

#include <QApplication>
#include <QPushButton>

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("journal-kill-child"), QString(),
                              quendrix::CommandLine::Kind::Windowed);
    const QCommandLineOption open(QStringLiteral("open"), QStringLiteral("Slot to open"),
                                  QStringLiteral("SLOT"));
    cli.addOption(open);
    if (const auto status = cli.process(argc, argv))
        return *status;
    QApplication app(argc, argv);
    quendrix::ServerApp::configureApplication(app);
    const auto& settings = cli.settings();
    quendrix::RecordedMessages messages;
    quendrix::ProcessLauncher launcher;
    quendrix::ServerApp server(settings, quendrix::makeShare(settings), messages, launcher);
    QObject::connect(&server, &quendrix::ServerApp::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    server.start();
    server.chooseTimedWorking();
    for (const QString& slot : cli.values(open))
        server.form1().slot(slot.toInt()).open->click();
    return app.exec();
}
