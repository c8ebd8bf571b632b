// The Card program: the card generator window on its own, on the card table.
#include "Clock.h"
#include "Messages.h"
#include "RandomSource.h"
#include "Settings.h"
#include "TForm2.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Card"));
    QApplication::setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    const auto settings =
        quendrix::Settings::fromEnvironmentAndArguments(QApplication::arguments().mid(1));
    quendrix::BoxMessages messages;
    quendrix::SystemClock clock;
    quendrix::SystemRandom random;
    quendrix::TForm2 form(quendrix::DrivePaths(settings.driveC), messages, clock, random);
    form.Button2Click();
    form.show();
    return app.exec();
}
