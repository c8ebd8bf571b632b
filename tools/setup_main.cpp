// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [NAME...]
//   quendrix-setup station --net-root DIR NAME...
#include "CommandLine.h"
#include "SetupTree.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(
        QStringLiteral("quendrix-setup"),
        QStringLiteral("Makes installation trees. 'server' makes the server folder under drive C "
                       "(needs --drive-c), its registry listing the NAMEs; 'station' makes "
                       "each NAME's client folder under the net root (needs --net-root)."));
    cli.addPositionalArgument(QStringLiteral("mode"), QStringLiteral("server or station."),
                              QStringLiteral("server|station"));
    cli.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Station names."),
                              QStringLiteral("[NAME...]"));
    if (const auto status = cli.process(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    const auto& settings = cli.settings();
    const QStringList args = cli.positionalArguments();
    const QString mode = args.value(0);
    const QStringList names = args.mid(1);
    QString error;
    if (mode == QLatin1String("server")) {
        if (settings.driveC.isEmpty())
            return cli.refuse(QStringLiteral("'server' needs --drive-c DIR."));
        error = quendrix::setup::createServerTree(settings.driveC, names);
    } else if (mode == QLatin1String("station")) {
        if (settings.netRoot.isEmpty() || names.isEmpty())
            return cli.refuse(QStringLiteral("'station' needs --net-root DIR and a NAME."));
        for (const QString& name : names) {
            error = quendrix::setup::createStationFolder(settings.netRoot, name);
            if (!error.isEmpty())
                break;
        }
    } else {
        return cli.refuse(mode.isEmpty() ? QStringLiteral("Say 'server' or 'station'.")
                                         : QStringLiteral("Unknown mode '%1'.").arg(mode));
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
