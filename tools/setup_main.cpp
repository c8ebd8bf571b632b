// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [STATION...]
//   quendrix-setup station --net-root DIR NAME...
#include "Settings.h"
#include "SetupTree.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    const auto settings = quendrix::Settings::fromEnvironmentAndArguments(args);
    // Keep only the positional arguments.
    QStringList rest;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i].startsWith(QLatin1String("--"))) {
            ++i;
            continue;
        }
        rest << args[i];
    }
    const QString mode = rest.value(0);
    QString error;
    if (mode == QLatin1String("server") && !settings.driveC.isEmpty()) {
        error = quendrix::setup::createServerTree(settings.driveC, rest.mid(1));
    } else if (mode == QLatin1String("station") && !settings.netRoot.isEmpty() && rest.size() > 1) {
        for (const QString& name : rest.mid(1)) {
            error = quendrix::setup::createStationFolder(settings.netRoot, name);
            if (!error.isEmpty())
                break;
        }
    } else {
        err << "usage: quendrix-setup server --drive-c DIR [STATION...]\n"
               "       quendrix-setup station --net-root DIR NAME...\n";
        return 2;
    }
    if (!error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
