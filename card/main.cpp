// The Card program: the card generator window on its own, on the card table.
#include "Clock.h"
#include "CommandLine.h"
#include "Messages.h"
#include "RandomSource.h"
#include "TForm2.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("Card"),
                              QStringLiteral("The prepaid card generator of the café, on the card "
                                             "tables under drive C."),
                              quendrix::CommandLine::Kind::Windowed,
                              quendrix::CommandLine::Side::Counter);
    if (const auto status = cli.process(argc, argv))
        return *status;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Card"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const auto& settings = cli.settings();
    quendrix::BoxMessages messages;
    quendrix::SystemClock clock;
    quendrix::SystemRandom random;
    quendrix::TForm2 form(quendrix::DrivePaths(settings.driveC), messages, clock, random);
    form.Button2Click();
    form.show();
    return app.exec();
}
