// The Card program: the card generator window on its own, on the card table.
#include "Clock.h"
#include "CommandLine.h"
#include "EventLog.h"
#include "EventNotes.h"
#include "Language.h"
#include "Ledger.h"
#include "BoxMessages.h"
#include "RandomSource.h"
#include "RegionalSettings.h"
#include "TForm2.h"
#include "UsageKind.h"

#include <QApplication>

// The command line, drive paths, ledger and form are set up in turn, and the batch signal is
// connected before the form is first used.
int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("Card"),
                              QStringLiteral("The prepaid card generator of the café, on the card "
                                             "tables under drive C."),
                              quendrix::CommandLine::Kind::Windowed,
                              quendrix::CommandLine::Side::Counter);
    // A status here means that help, the version or an error has already been printed. The program
    // then leaves before QApplication needs a display.
    if (const auto status = cli.process(argc, argv))
        return *status;
    // Qt's own options, such as -platform, are read from argv here. The Windowed kind above let
    // them pass.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Card"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const auto& settings = cli.settings();
    quendrix::installLanguage(app, settings.language);
    quendrix::BoxMessages messages;
    quendrix::SystemClock clock;
    quendrix::SystemRandom random;
    const quendrix::DrivePaths drive(settings.driveC);
    quendrix::TForm2 form(drive, messages, clock, random);
    // Every batch goes into the events log of the takings ledger.
    quendrix::Ledger ledger(quendrix::Ledger::localPath(drive), quendrix::Ledger::windowsPath());
    quendrix::RegionalSettings regional;
    quendrix::EventLog events(ledger, clock, regional);
    // With events as the context object, the connection ends as soon as either it or the form is
    // destroyed. The lambda refers to events and regional by reference, and both live until main
    // returns, after the event loop.
    QObject::connect(&form, &quendrix::TForm2::batchMade, &events,
                     [&](const quendrix::CardSpec& spec, int made) {
                         const int minutes = quendrix::categoryMinutes(spec.category);
                         events.record(quendrix::cardBatchEvent(
                             events, made, minutes, quendrix::usageKindText(spec.kind),
                             regional.numberText(spec.pricePerMinute)));
                     });
    // Runs once before the window shows. The connection is already made, so a batch signalled from
    // here would be recorded too.
    form.Button2Click();
    form.show();
    return app.exec();
}
