/*
 * Checks the settings of the counter's share, writes its smb.conf section and gives the server's
 * tree its owners and modes. apply() runs check() first, has ids() turn the names into numbers,
 * lets createServerTree() make what is missing and then sets owners from the folders above the
 * server folder down to the tables, because an owner can be set only on what exists. Errors travel
 * as text, and the first one ends the run with the steps before it left done.
 */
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

// Numbers behind the names, looked up once per apply(). The zeros stand only until ids() fills
// them in; an Ids it returns has no account 0, since that is refused.
struct Ids {
    Account server;
    uid_t account = 0;
    gid_t group = 0;
};

Result<Ids> ids(const ServerShare& s)
{
    const auto server = findUser(s.serverUser);
    if (!server) {
        return fail(QCoreApplication::translate(
                        "Setup", "No user \"%1\" on this computer (the account the server runs as)")
                        .arg(s.serverUser));
    }
    const Result<ShareAccount> account =
        findShareAccount(s.account, s.group, QCoreApplication::translate("Setup", "stations'"));
    if (!account)
        return Failure{account.error()};
    const Ids out{*server, account->uid, account->group};
    // Compared by number, so a second name for the same uid is caught as well. With the server's
    // own uid, the sticky bit and the 0600 files would hold nothing back from the stations.
    if (out.account == 0 || out.account == out.server.uid) {
        return fail(QCoreApplication::translate(
            "Setup", "The stations' account must be neither root nor the account the "
                     "server runs as: it would own the whole tree"));
    }
    return out;
}

// Every folder and file under the tables' folder, the tables' own journal
// files included, the server user's alone.
Result<> closeData(const QString& data, const Account& server)
{
    // The folder itself first, as the iterator below yields only what is inside it.
    if (Result<> closed = setOwnerAndMode(data, server.uid, server.gid, 0700); !closed)
        return closed;
    // Hidden brings in dot files and System such entries as links whose target is gone. Without
    // FollowSymlinks the walk does not go down through a link.
    QDirIterator it(data, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // isDir() answers for a link's target, so the second test keeps a link to a folder out of
        // the 0700 case.
        const bool folder = it.fileInfo().isDir() && !it.fileInfo().isSymLink();
        if (Result<> closed = setOwnerAndMode(path, server.uid, server.gid, folder ? 0700 : 0600);
            !closed)
            return closed;
    }
    return {};
}
} // namespace

// The two tests for empty names come before checkAccountNames() so that a forgotten option is
// reported by its name. An empty group passes them by: it stands for the account's own group.
QString ServerShare::check() const
{
    if (Result<> driveOk =
            checkShareDriveC(driveC, QCoreApplication::translate("Setup", "counter's"));
        !driveOk)
        return driveOk.error();
    if (account.isEmpty())
        return QCoreApplication::translate("Setup", "No account for the stations (--account NAME)");
    if (serverUser.isEmpty())
        return QCoreApplication::translate("Setup",
                                           "No server user: the account QuendrixServer runs as "
                                           "(--server-user NAME)");
    return checkAccountNames({account, serverUser, group}).error();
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
    const Result<Ids> id = ids(*this);
    if (!id)
        return id.error();
    // No station names are passed, so a registry made here lists none; one already there is kept.
    if (Result<> tree = createServerTree(driveC); !tree)
        return tree.error();
    const DrivePaths drive(driveC);
    const QString server = drive.toLocal(win::serverFolder);
    const QString command = server + QStringLiteral("/commandServer");
    const QString registry = drive.toLocal(win::serverFolder + u'\\' + win::registryRelative);
    if (Result<> closed = closeFoldersAbove(server, driveC); !closed)
        return closed.error();
    const Account& s = id->server;
    if (Result<> set = setOwnerAndMode(server, s.uid, s.gid, 0751); !set)
        return set.error();
    // 01770 is the sticky bit plus 0770: the group needs write and search to make a lock file,
    // while renaming or removing an entry is left to its owner, the folder's owner and root.
    if (Result<> set = setOwnerAndMode(command, s.uid, id->group, 01770); !set)
        return set.error();
    if (Result<> set = setOwnerAndMode(registry, s.uid, id->group, 0660); !set)
        return set.error();
    for (const QString& f : serverFiles) {
        if (Result<> set = setOwnerAndMode(command + u'/' + f, s.uid, s.gid, 0600, true); !set)
            return set.error();
    }
    // A lock left from before, by whoever made it: the stations can break it.
    const QFileInfo registryFile(registry);
    // For a registry R this finds R.lock and also R.lock.uuid, the name RegistryLock sets a lock
    // aside under, should a station have stopped in between.
    for (const QString& lock : QDir(command).entryList(
             {registryFile.fileName() + QStringLiteral(".lock*")}, QDir::Files | QDir::Hidden)) {
        if (Result<> set = setOwnerAndMode(command + u'/' + lock, id->account, id->group, 0660);
            !set)
            return set.error();
    }
    return closeData(server + QStringLiteral("/Data"), s).error();
}

} // namespace quendrix::setup
