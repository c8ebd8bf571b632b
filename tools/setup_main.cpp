// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [NAME...]
//   quendrix-setup station --net-root DIR NAME...
//   quendrix-setup station-share --drive-c DIR --station-user USER
//                 [--account NAME | --smb-credentials FILE] [--group GROUP] [--write FILE]
//   quendrix-setup server-share --drive-c DIR --server-user USER --account NAME
//                 [--group GROUP] [--write FILE]
#include "CommandLine.h"
#include "InstallLayout.h"
#include "LocalFiles.h"
#include "ServerShare.h"
#include "SetupTree.h"
#include "SmbCredentials.h"
#include "StationShare.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
// The options of the two share modes.
struct ShareOptions {
    QCommandLineOption stationUser{QStringLiteral("station-user"),
                                   QStringLiteral("station-share: the account the station's "
                                                  "service quendrix-stationd runs as "
                                                  "(quendrix-station), never the kiosk account"),
                                   QStringLiteral("USER")};
    QCommandLineOption serverUser{QStringLiteral("server-user"),
                                  QStringLiteral("server-share: the account QuendrixServer and "
                                                 "Card run as, which owns the tree (root will "
                                                 "do)"),
                                  QStringLiteral("USER")};
    QCommandLineOption account{QStringLiteral("account"),
                               QStringLiteral("The SMB account let in, a user of this computer: "
                                              "station-share, the server's [default: the "
                                              "username of --smb-credentials]; server-share, "
                                              "the stations'"),
                               QStringLiteral("NAME")};
    QCommandLineOption group{QStringLiteral("group"),
                             QStringLiteral("station-share: the group that may write the command "
                                            "file; server-share: the group that may write the "
                                            "station registry [default: the account's own "
                                            "group]"),
                             QStringLiteral("GROUP")};
    QCommandLineOption write{QStringLiteral("write"),
                             QStringLiteral("station-share, server-share: write the smb.conf "
                                            "section to FILE instead of printing it"),
                             QStringLiteral("FILE")};

    QList<QCommandLineOption> all() const
    {
        return {stationUser, serverUser, account, group, write};
    }
    // The modes that take an option, e.g. "'station-share'".
    static QString modesOf(const QCommandLineOption& option)
    {
        const QString name = option.names().constFirst();
        if (name == QLatin1String("station-user"))
            return QStringLiteral("'station-share'");
        if (name == QLatin1String("server-user"))
            return QStringLiteral("'server-share'");
        return QStringLiteral("'station-share' and 'server-share'");
    }
};

// Prints the section, or writes it to --write FILE.
int giveSection(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& section)
{
    const QString target = cli.value(o.write);
    if (target.isEmpty()) {
        QTextStream(stdout) << section;
        return 0;
    }
    const auto saved = quendrix::saveLocalFile(target, target, section.toUtf8());
    if (!saved.ok()) {
        QTextStream(stderr) << saved.error << '\n';
        return 1;
    }
    return 0;
}

// Checks, sets the owners and modes of the tree, then gives the section.
template <typename S>
int shareMode(const quendrix::CommandLine& cli, const ShareOptions& o, S share)
{
    if (const QString error = share.check(); !error.isEmpty())
        return cli.refuse(error);
    if (const QString error = share.apply(); !error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return giveSection(cli, o, share.section());
}

// The station's tree and the share the server writes through.
int stationShare(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& driveC)
{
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
            QTextStream(stderr) << why << '\n';
            return 1;
        }
        share.account = QString::fromUtf8(credentials->user);
    }
    return shareMode(cli, o, share);
}

// The counter's tree and the share the stations register through.
int serverShare(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& driveC)
{
    quendrix::setup::ServerShare share;
    share.driveC = driveC;
    share.serverUser = cli.value(o.serverUser);
    share.account = cli.value(o.account);
    share.group = cli.value(o.group);
    return shareMode(cli, o, share);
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
                       "its smb.conf share section; 'server-share' does the same for the "
                       "counter's tree (needs --drive-c, --server-user and --account, as "
                       "root). Installed, drive C defaults to the counter's data folder for "
                       "'server' and 'server-share' (/var/lib/quendrix/C) and to the station's "
                       "for 'station-share' (/var/lib/quendrix-station/C)."));
    cli.addPositionalArgument(QStringLiteral("mode"),
                              QStringLiteral("server, station, station-share or server-share."),
                              QStringLiteral("server|station|station-share|server-share"));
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
    for (const QCommandLineOption& option : share.all()) {
        const QString takenBy = ShareOptions::modesOf(option);
        if (cli.isSet(option) && !takenBy.contains(u'\'' + mode + u'\''))
            return cli.refuse(
                QStringLiteral("--%1 is for %2 only.").arg(option.names().constFirst(), takenBy));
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
    } else if (mode == QLatin1String("server-share")) {
        if (!names.isEmpty())
            return cli.refuse(QStringLiteral("'server-share' takes no NAME."));
        return serverShare(cli, share, driveC);
    } else {
        return cli.refuse(mode.isEmpty()
                              ? QStringLiteral("Say 'server', 'station', 'station-share' or "
                                               "'server-share'.")
                              : QStringLiteral("Unknown mode '%1'.").arg(mode));
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
