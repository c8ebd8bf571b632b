/*
 * Checks a station's share settings, renders its Samba section, and puts the share's folders and
 * files in place with their owners and modes. The section text needs no account lookup, while
 * applying it turns names into ids first and touches the disk only once both accounts are known.
 * Each step hands back an error text, and the first one that isn't empty ends the run, leaving
 * earlier changes in place.
 */
#include "StationShare.h"

#include "CommandProtocol.h"
#include "NewFiles.h"
#include "Paths.h"
#include "ShareSection.h"
#include "TreeModes.h"

#include <QCoreApplication>

namespace quendrix::setup {

namespace {
// The account's uid serves only for the comparison in ids(); no entry is owned by it, and it gets
// its access through group.
struct Ids {
    uid_t user = 0;
    uid_t account = 0;
    gid_t group = 0;
    gid_t userGroup = 0;
};

Result<Ids> ids(const StationShare& s)
{
    const auto user = findUser(s.stationUser);
    if (!user) {
        return fail(QCoreApplication::translate(
                        "Setup", "No user \"%1\" on this computer (the station user)")
                        .arg(s.stationUser));
    }
    const Result<ShareAccount> account =
        findShareAccount(s.account, s.group, QCoreApplication::translate("Setup", "server's"));
    if (!account)
        return Failure{account.error()};
    // Filled by position, so the order must follow the fields of Ids. The third value is the named
    // group, or the account's own when none was given.
    const Ids out{user->uid, account->uid, account->group, user->gid};
    if (out.user == out.account) {
        return fail(QCoreApplication::translate(
            "Setup", "The station user and the server's account must differ: the "
                     "owner of the command folder could change everything in it"));
    }
    return out;
}
} // namespace

QString StationShare::check() const
{
    if (Result<> driveOk =
            checkShareDriveC(driveC, QCoreApplication::translate("Setup", "station's"));
        !driveOk)
        return driveOk.error();
    if (account.isEmpty())
        return QCoreApplication::translate(
            "Setup", "No account for the server (--account NAME, or the username of "
                     "--smb-credentials FILE)");
    if (stationUser.isEmpty())
        return QCoreApplication::translate(
            "Setup", "No station user: the account the service quendrix-stationd runs as "
                     "(--station-user quendrix-station)");
    // An empty group passes here, since a name without characters has none to refuse; ids() then
    // falls back to the account's own group.
    return checkAccountNames({account, stationUser, group}).error();
}

QString StationShare::section() const
{
    const QString about =
        QStringLiteral("The station's share \"C\" for the Quendrix server: its account alone,\n"
                       "no guests. What it may read and write is kept by the file modes\n"
                       "quendrix-setup station-share sets: the command folder, and in it the\n"
                       "command file, rewritten in place; nothing else. Put \"map to guest =\n"
                       "never\" in [global] too.\n");
    return ShareSection{about,
                        QStringLiteral("Quendrix station"),
                        driveC,
                        account,
                        {win::serverChoiceFile.section(u'\\', -1)}}
        .text();
}

QString StationShare::apply() const
{
    if (QString err = check(); !err.isEmpty())
        return err;
    // Looked up before the first folder is made, so an unknown account leaves the disk as it was.
    const Result<Ids> id = ids(*this);
    if (!id)
        return id.error();
    const DrivePaths drive(driveC);
    const QString client = drive.toLocal(win::clientFolder);
    const QString command = drive.toLocal(win::commandFolder);
    const QString commandFile = drive.toLocal(win::commandFile);
    // The service's account owns the client folder and the command folder;
    // a link left in place of either, or of the command file, is refused.
    if (Result<> made = makeFoldersBelow(driveC, command); !made)
        return made.error();
    if (Result<> made = writeNewFile(driveC, commandFile, command::freshFile()); !made)
        return made.error();
    // The folders above the client folder: nobody but their owner writes
    // there, and the server's account passes through without seeing them.
    if (Result<> closed = closeFoldersAbove(client, driveC); !closed)
        return closed.error();
    // Group read and search without write on the command folder (02750) lets the server's account
    // open the command file but not create, rename or remove one; 0660 then allows rewriting it in
    // place. The client folder and the server choice file get the station user's own group
    // instead, so the server's account passes through the first by the final 1 of 0751 and, unless
    // it belongs to that group, cannot read the second.
    const struct {
        QString path;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool optional;
    } entries[] = {
        {client, id->user, id->userGroup, 0751, false},
        {drive.toLocal(win::serverChoiceFile), id->user, id->userGroup, 0640, true},
        {command, id->user, id->group, 02750, false},
        {commandFile, id->user, id->group, 0660, false},
        {drive.toLocal(win::markerFile), id->user, id->group, 0640, true},
    };
    for (const auto& e : entries) {
        // An optional entry that doesn't exist is skipped; a link or a file with a second name
        // still stops the loop.
        if (Result<> set = setOwnerAndMode(e.path, e.owner, e.group, e.mode, e.optional); !set)
            return set.error();
    }
    return {};
}

} // namespace quendrix::setup
