// ServerPicker: registers this station with the server of the café.
#include "Clock.h"
#include "CommandLine.h"
#include "ComputerBrowser.h"
#include "ComputerName.h"
#include "Language.h"
#include "BoxMessages.h"
#include "ProgramLauncher.h"
#include "Share.h"
#include "StationRegistrar.h"
#include "TForm1.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    CommandLine cli(QStringLiteral("ServerPicker"),
                    QStringLiteral("Registers this station with the server of the café, then "
                                   "starts the station program."),
                    CommandLine::Kind::Windowed, CommandLine::Side::Station);
    // A status here ends the program before any QApplication or window exists.
    if (const auto status = cli.process(argc, argv))
        return *status;
    QApplication app(argc, argv);
    const Settings& settings = cli.settings();
    // Must come before the form is built, since its constructor copies the texts into the title
    // and buttons.
    installLanguage(app, settings.language);
    // The client program finds the same tree.
    settings.exportToEnvironment();
    const std::shared_ptr<Share> share = makeShare(settings);
    SystemClock clock;
    // Read once; the registrar's callback returns this copy on each call.
    const QString station = picker::thisComputerName();
    picker::StationRegistrar registrar(
        *share, DrivePaths(settings.driveC), [station] { return station; }, clock);
    picker::BrowserChooser chooser(*share);
    BoxMessages messages;
    ProcessLauncher launcher;
    // Declared last, so destroyed first: its destructor waits for a running register, which still
    // needs the registrar and the share and clock given to it.
    picker::TForm1 form(registrar, chooser, messages, launcher);
    form.show();
    return app.exec();
}
