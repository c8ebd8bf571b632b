// ServerPicker: registers this station with the server of the café.
#include "ComputerBrowser.h"
#include "ComputerName.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "Settings.h"
#include "Share.h"
#include "StationRegistrar.h"
#include "TForm1.h"
#include "WaitClock.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    QApplication app(argc, argv);
    const Settings settings = Settings::fromEnvironmentAndArguments(app.arguments().mid(1));
    // The client program finds the same tree.
    settings.exportToEnvironment();
    const std::shared_ptr<Share> share = makeShare(settings);
    picker::SteadyWaitClock clock;
    const QString station = picker::thisComputerName();
    picker::StationRegistrar registrar(
        *share, DrivePaths(settings.driveC), [station] { return station; }, clock);
    picker::BrowserChooser chooser(*share);
    BoxMessages messages;
    ProcessLauncher launcher;
    picker::TForm1 form(registrar, chooser, messages, launcher);
    form.show();
    return app.exec();
}
