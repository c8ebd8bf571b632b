// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [NAME...]
//   quendrix-setup station --net-root DIR NAME...
//   quendrix-setup station-share --drive-c DIR --station-user USER
//                 [--account NAME | --smb-credentials FILE] [--group GROUP] [--write FILE]
#include "CommandLine.h"
#include "InstallLayout.h"
#include "LocalFiles.h"
#include "SetupTree.h"
#include "SmbCredentials.h"
#include "StationShare.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
// The options of 'station-share'.
struct ShareOptions {
    QCommandLineOption stationUser{QStringLiteral("station-user"),
                                   QStringLiteral("station-share: the account quendrix-station "
                                                  "runs as (the kiosk account)"),
                                   QStringLiteral("USER")};
    QCommandLineOption account{QStringLiteral("account"),
                               QStringLiteral("station-share: the server's SMB account, a user of "
                                              "this computer [default: the username of "
                                              "--smb-credentials]"),
                               QStringLiteral("NAME")};
    QCommandLineOption group{QStringLiteral("group"),
                             QStringLiteral("station-share: the group that may write the command "
                                            "file [default: the account's own group]"),
                             QStringLiteral("GROUP")};
    QCommandLineOption write{QStringLiteral("write"),
                             QStringLiteral("station-share: write the smb.conf section to FILE "
                                            "instead of printing it"),
                             QStringLiteral("FILE")};

    QList<QCommandLineOption> all() const { return {stationUser, account, group, write}; }
};

// Sets the owners and modes of the station's tree, then prints its share
// section or writes it to --write FILE.
int stationShare(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& driveC)
{
    QTextStream err(stderr);
    quendrix::setup::StationShare share;
    share.driveC = driveC;
    share.stationUser = cli.value(o.stationUser);
    share.group = cli.value(o.group);
    share.account = cli.value(o.account);
    if (share.account.isEmpty() && !cli.settings().smbCredentials.isEmpty()) {
        QString why;
        const auto credentials =
            quendrix::SmbCredentials::load(cli.settings().smbCredentials, &why);
        if (!credentials) {
            err << why << '\n';
            return 1;
        }
        share.account = QString::fromUtf8(credentials->user);
    }
    if (const QString error = share.check(); !error.isEmpty())
        return cli.refuse(error);
    if (const QString error = share.apply(); !error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    const QString target = cli.value(o.write);
    if (target.isEmpty()) {
        QTextStream(stdout) << share.section();
        return 0;
    }
    const auto saved = quendrix::saveLocalFile(target, target, share.section().toUtf8());
    if (!saved.ok()) {
        err << saved.error << '\n';
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(
        QStringLiteral("quendrix-setup"),
        QStringLiteral("Makes installation trees. 'server' makes the server folder under drive C "
                       "(needs --drive-c), its registry listing the NAMEs; 'station' makes "
                       "each NAME's client folder under the net root (needs --net-root); "
                       "'station-share' sets the owners and modes of a Linux station's tree "
                       "under drive C (needs --drive-c and --station-user, as root) and prints "
                       "its smb.conf share section. Installed, drive C defaults to the counter's "
                       "data folder for 'server' (/var/lib/quendrix/C) and to the station's for "
                       "'station-share' (/var/lib/quendrix-station/C)."));
    cli.addPositionalArgument(QStringLiteral("mode"),
                              QStringLiteral("server, station or station-share."),
                              QStringLiteral("server|station|station-share"));
    cli.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Station names."),
                              QStringLiteral("[NAME...]"));
    const ShareOptions share;
    for (const QCommandLineOption& option : share.all())
        cli.addOption(option);
    if (const auto status = cli.process(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    const auto& settings = cli.settings();
    const QStringList args = cli.positionalArguments();
    const QString mode = args.value(0);
    const QStringList names = args.mid(1);
    // The mode tells which side's data folder an installed tool defaults to.
    QString driveC = settings.driveC;
    const auto installed = quendrix::InstallLayout::ofThisProgram();
    if (driveC.isEmpty() && installed)
        driveC = mode == QLatin1String("station-share") ? installed->stationDriveC()
                                                        : installed->counterDriveC();
    if (mode != QLatin1String("station-share")) {
        for (const QCommandLineOption& option : share.all()) {
            if (cli.isSet(option))
                return cli.refuse(QStringLiteral("--%1 is for 'station-share' only.")
                                      .arg(option.names().constFirst()));
        }
    }
    QString error;
    if (mode == QLatin1String("server")) {
        if (driveC.isEmpty())
            return cli.refuse(QStringLiteral("'server' needs --drive-c DIR."));
        error = quendrix::setup::createServerTree(driveC, names);
    } else if (mode == QLatin1String("station")) {
        if (settings.netRoot.isEmpty() || names.isEmpty())
            return cli.refuse(QStringLiteral("'station' needs --net-root DIR and a NAME."));
        for (const QString& name : names) {
            error = quendrix::setup::createStationFolder(settings.netRoot, name);
            if (!error.isEmpty())
                break;
        }
    } else if (mode == QLatin1String("station-share")) {
        if (!names.isEmpty())
            return cli.refuse(QStringLiteral("'station-share' takes no NAME."));
        return stationShare(cli, share, driveC);
    } else {
        return cli.refuse(mode.isEmpty()
                              ? QStringLiteral("Say 'server', 'station' or 'station-share'.")
                              : QStringLiteral("Unknown mode '%1'.").arg(mode));
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
