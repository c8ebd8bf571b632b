#include "ServerShare.h"

#include "Paths.h"
#include "SetupTree.h"
#include "ShareSection.h"
#include "TreeModes.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace quendrix::setup {

namespace {
// The server's own files in commandServer; the share hides them and their
// temporary copies by name.
const QStringList serverFiles{QStringLiteral("costControl.inf"), QStringLiteral("costCard.inf"),
                              QStringLiteral("RunningBlocks.inf")};

struct Ids {
    Account server;
    uid_t account = 0;
    gid_t group = 0;
};

std::optional<Ids> ids(const ServerShare& s, QString* error)
{
    const auto server = findUser(s.serverUser);
    if (!server) {
        *error = QCoreApplication::translate(
                     "Setup", "No user \"%1\" on this computer (the account the server runs as)")
                     .arg(s.serverUser);
        return std::nullopt;
    }
    const auto account = findShareAccount(s.account, s.group,
                                          QCoreApplication::translate("Setup", "stations'"), error);
    if (!account)
        return std::nullopt;
    const Ids out{*server, account->uid, account->group};
    if (out.account == 0 || out.account == out.server.uid) {
        *error = QCoreApplication::translate(
            "Setup", "The stations' account must be neither root nor the account the "
                     "server runs as: it would own the whole tree");
        return std::nullopt;
    }
    return out;
}

// Every folder and file under the tables' folder, the tables' own journal
// files included, the server user's alone.
QString closeData(const QString& data, const Account& server)
{
    if (QString err = setOwnerAndMode(data, server.uid, server.gid, 0700); !err.isEmpty())
        return err;
    QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool folder = it.fileInfo().isDir() && !it.fileInfo().isSymLink();
        if (QString err = setOwnerAndMode(path, server.uid, server.gid, folder ? 0700 : 0600);
            !err.isEmpty())
            return err;
    }
    return {};
}
} // namespace

QString ServerShare::check() const
{
    if (QString err = checkShareDriveC(driveC, QCoreApplication::translate("Setup", "counter's"));
        !err.isEmpty())
        return err;
    if (account.isEmpty())
        return QCoreApplication::translate("Setup", "No account for the stations (--account NAME)");
    if (serverUser.isEmpty())
        return QCoreApplication::translate("Setup",
                                           "No server user: the account QuendrixServer runs as "
                                           "(--server-user NAME)");
    return checkAccountNames({account, serverUser, group});
}

QString ServerShare::section() const
{
    const QString about =
        QStringLiteral("The counter's share \"C\" for the Quendrix stations: their account alone,\n"
                       "no guests. Through it a station adds its name to the station registry,\n"
                       "with a lock file beside it; the file modes quendrix-setup server-share\n"
                       "sets keep it from everything else, and the tables and the server's own\n"
                       "files are hidden by name as well. Put \"map to guest = never\" in\n"
                       "[global] too.\n");
    QStringList veto{QStringLiteral("Data")};
    for (const QString& f : serverFiles)
        veto << f + u'*';
    return ShareSection{about, QStringLiteral("Quendrix server"), driveC, account, veto}.text();
}

QString ServerShare::apply() const
{
    if (QString err = check(); !err.isEmpty())
        return err;
    QString error;
    const auto id = ids(*this, &error);
    if (!id)
        return error;
    if (QString err = createServerTree(driveC); !err.isEmpty())
        return err;
    const DrivePaths drive(driveC);
    const QString server = drive.toLocal(win::serverFolder);
    const QString command = server + QStringLiteral("/commandServer");
    const QString registry = drive.toLocal(win::serverFolder + u'\\' + win::registryRelative);
    if (QString err = closeFoldersAbove(server, driveC); !err.isEmpty())
        return err;
    const Account& s = id->server;
    if (QString err = setOwnerAndMode(server, s.uid, s.gid, 0751); !err.isEmpty())
        return err;
    if (QString err = setOwnerAndMode(command, s.uid, id->group, 01770); !err.isEmpty())
        return err;
    if (QString err = setOwnerAndMode(registry, s.uid, id->group, 0660); !err.isEmpty())
        return err;
    for (const QString& f : serverFiles) {
        if (QString err = setOwnerAndMode(command + u'/' + f, s.uid, s.gid, 0600, true);
            !err.isEmpty())
            return err;
    }
    // A lock left from before, by whoever made it: the stations can break it.
    const QFileInfo registryFile(registry);
    for (const QString& lock : QDir(command).entryList(
             {registryFile.fileName() + QStringLiteral(".lock*")}, QDir::Files | QDir::Hidden)) {
        if (QString err = setOwnerAndMode(command + u'/' + lock, id->account, id->group, 0660);
            !err.isEmpty())
            return err;
    }
    return closeData(server + QStringLiteral("/Data"), s);
}

} // namespace quendrix::setup
