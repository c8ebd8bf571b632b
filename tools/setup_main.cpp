// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [STATION...]
//   quendrix-setup station --net-root DIR NAME...
//   quendrix-setup station-share --drive-c DIR --station-user USER
//                 [--account NAME | --smb-credentials FILE] [--group GROUP] [--write FILE]
#include "LocalFiles.h"
#include "Settings.h"
#include "SetupTree.h"
#include "SmbCredentials.h"
#include "StationShare.h"

#include <QCoreApplication>
#include <QTextStream>

namespace {
const char* const usage =
    "usage: quendrix-setup server --drive-c DIR [STATION...]\n"
    "       quendrix-setup station --net-root DIR NAME...\n"
    "       quendrix-setup station-share --drive-c DIR --station-user USER\n"
    "                     [--account NAME | --smb-credentials FILE] [--group GROUP]\n"
    "                     [--write FILE]\n";

QString optionValue(const QStringList& args, const QString& name)
{
    const qsizetype at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
}

// Sets the permissions of the station's tree, then prints its share section
// or writes it to --write FILE.
int stationShare(const QStringList& args, const quendrix::Settings& settings, QTextStream& out,
                 QTextStream& err)
{
    quendrix::setup::StationShare share;
    share.driveC = settings.driveC;
    share.stationUser = optionValue(args, QStringLiteral("--station-user"));
    share.group = optionValue(args, QStringLiteral("--group"));
    share.account = optionValue(args, QStringLiteral("--account"));
    if (share.account.isEmpty() && !settings.smbCredentials.isEmpty()) {
        QString why;
        const auto credentials = quendrix::SmbCredentials::load(settings.smbCredentials, &why);
        if (!credentials) {
            err << why << '\n';
            return 1;
        }
        share.account = QString::fromUtf8(credentials->user);
    }
    if (const QString error = share.apply(); !error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    const QString target = optionValue(args, QStringLiteral("--write"));
    if (target.isEmpty()) {
        out << share.section();
        return 0;
    }
    const auto r = quendrix::saveLocalFile(target, target, share.section().toUtf8());
    if (!r.ok()) {
        err << r.error << '\n';
        return 1;
    }
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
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
    } else if (mode == QLatin1String("station-share") && rest.size() == 1) {
        return stationShare(args, settings, out, err);
    } else {
        err << usage;
        return 2;
    }
    if (!error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
