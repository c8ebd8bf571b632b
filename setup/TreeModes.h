#pragma once

#include "Result.h"

#include <QString>
#include <initializer_list>
#include <optional>
#include <sys/types.h>

namespace quendrix::setup {

// Owners and modes of the trees a share shows: the few steps both share
// set-ups take, each failing with the name and the reason.

// A user of this computer, with its primary group.
struct Account {
    uid_t uid = 0;
    gid_t gid = 0;
};
std::optional<Account> findUser(const QString& name);
std::optional<gid_t> findGroup(const QString& name);

// The account Samba maps the peer's login to (whose: "stations'" or
// "server's"), and the group the share's files get: the one named, else the
// account's own. Fails when either is missing.
struct ShareAccount {
    uid_t uid = 0;
    gid_t group = 0;
};
Result<ShareAccount> findShareAccount(const QString& account, const QString& group,
                                      const QString& whose);

// A user or group name, and nothing that could add a line to smb.conf.
bool isAccountName(const QString& name);

// What every share set-up refuses: a drive C that is not an absolute folder
// of its own (whose: "counter's" or "station's"), and names that are no user
// or group.
Result<> checkShareDriveC(const QString& driveC, const QString& whose);
Result<> checkAccountNames(std::initializer_list<QString> names);

// Gives path its owner, group and mode, through the file opened once, so a
// name swapped meanwhile cannot turn the change onto another file. Refused,
// and left as they are: a symbolic link (the shares follow none), anything
// but a file or a folder, and a file with a second name (a hard link). A
// missing path is skipped when optional.
Result<> setOwnerAndMode(const QString& path, uid_t owner, gid_t group, mode_t mode,
                         bool optional = false);

// The folders from path's parent up to top, top included: nobody but their
// owner may write there, and others may pass through but not list them.
Result<> closeFoldersAbove(const QString& path, const QString& top);

} // namespace quendrix::setup
