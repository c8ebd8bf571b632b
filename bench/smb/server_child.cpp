// The counter program as server/main.cpp builds it (one SMB worker started
// ahead per slot), which then chooses timed working and opens a block on
// every listed slot, as an operator would. bench_smb measures its memory and
// that of its workers while the blocks count down. Prints "ready" once every
// opening was answered.
#include "CommandLine.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Settings.h"
#include "Share.h"
#include "SlotControl.h"
#include "SlotCount.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TimeBlocks.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("bench_smb_server"), QString(),
                              quendrix::CommandLine::Kind::Windowed);
    if (const auto status = cli.process(argc, argv))
        return *status;
    QApplication app(argc, argv);
    quendrix::ServerApp::configureApplication(app);
    const auto& settings = cli.settings();
    settings.exportToEnvironment();
    quendrix::RecordedMessages messages;
    quendrix::ProcessLauncher launcher;
    quendrix::ServerApp server(settings, quendrix::makeShare(settings, settings.stations), messages,
                               launcher);
    server.start();
    server.chooseTimedWorking();
    bool opened = false;
    // Openings made and not yet answered, as the journal follows them.
    int unanswered = 0;
    QObject::connect(&server.timeBlocks().handlers(), &quendrix::SlotControl::countdownChanged,
                     [&](const quendrix::CountdownEvent& e) {
                         using Kind = quendrix::CountdownEvent::Kind;
                         if (e.kind == Kind::Opened)
                             ++unanswered;
                         else if (e.kind == Kind::OpenConfirmed || e.kind == Kind::OpenFailed ||
                                  e.kind == Kind::OpenUnconfirmed)
                             --unanswered;
                     });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const auto lit = [&] {
            for (int i = 0; i < server.form1().slotCount(); ++i)
                if (!server.form1().stationName(i).isEmpty() &&
                    server.form1().light(i) == quendrix::Light::None)
                    return false;
            return true;
        };
        if (!opened && lit()) {
            for (int i = 0; i < server.form1().slotCount(); ++i)
                if (!server.form1().stationName(i).isEmpty() &&
                    server.form1().slot(i).open->isEnabled())
                    server.form1().slot(i).open->click();
            opened = true;
        } else if (opened && unanswered == 0) {
            std::printf("ready\n");
            std::fflush(stdout);
            poll.stop();
        }
    });
    poll.start(50);
    return app.exec();
}
