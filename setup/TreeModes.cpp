#include "TreeModes.h"

#include "Descriptor.h"
#include "NewFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

std::optional<Account> findUser(const QString& name)
{
    const passwd* pw = ::getpwnam(name.toLocal8Bit().constData());
    if (!pw)
        return std::nullopt;
    return Account{pw->pw_uid, pw->pw_gid};
}

std::optional<gid_t> findGroup(const QString& name)
{
    const group* g = ::getgrnam(name.toLocal8Bit().constData());
    if (!g)
        return std::nullopt;
    return g->gr_gid;
}

Result<ShareAccount> findShareAccount(const QString& account, const QString& group,
                                      const QString& whose)
{
    const auto user = findUser(account);
    if (!user) {
        return fail(QCoreApplication::translate(
                        "Setup", "No user \"%1\" on this computer: Samba maps the %2 "
                                 "account to a user of the same name (adduser "
                                 "--system --group %1, then smbpasswd -a %1)")
                        .arg(account, whose));
    }
    ShareAccount out{user->uid, user->gid};
    if (!group.isEmpty()) {
        const auto g = findGroup(group);
        if (!g)
            return fail(QCoreApplication::translate("Setup", "No group \"%1\" on this computer")
                            .arg(group));
        out.group = *g;
    }
    return out;
}

Result<> checkShareDriveC(const QString& driveC, const QString& whose)
{
    if (driveC.isEmpty() || !QDir::isAbsolutePath(driveC))
        return fail(QCoreApplication::translate(
                        "Setup", "The %1 drive C folder must be given as an absolute path "
                                 "(--drive-c DIR)")
                        .arg(whose));
    if (QDir::cleanPath(driveC) == QLatin1String("/"))
        return fail(QCoreApplication::translate(
                        "Setup", "The %1 drive C must be a folder of its own (e.g. "
                                 "/var/lib/quendrix/C), never the root of the system: the share "
                                 "shows all of it")
                        .arg(whose));
    return {};
}

Result<> checkAccountNames(std::initializer_list<QString> names)
{
    for (const QString& n : names) {
        if (!isAccountName(n))
            return fail(
                QCoreApplication::translate("Setup", "Not a user or group name: \"%1\"").arg(n));
    }
    return {};
}

bool isAccountName(const QString& name)
{
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("._-").contains(c))
            return false;
    }
    return true;
}

Result<> setOwnerAndMode(const QString& path, uid_t owner, gid_t group, mode_t mode, bool optional)
{
    // Opened without following a link and changed through the descriptor:
    // the stations' account writes in commandServer, and a link it puts in
    // place between a look and a change must never carry root's change to
    // another file.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (optional && errno == ENOENT)
            return {};
        if (errno == ELOOP)
            return fail(symbolicLinkText(path));
        return fail(systemError(QCoreApplication::translate("Setup", "Cannot read"), path));
    }
    const Descriptor file{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(systemError(QCoreApplication::translate("Setup", "Cannot read"), path));
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return fail(QCoreApplication::translate(
                        "Setup", "\"%1\" is neither a file nor a folder; the share holds no other "
                                 "kind")
                        .arg(path));
    // A second name of a file could be anywhere on the disk (a system file
    // linked in by the account): its owner and mode are not the share's to set.
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return fail(QCoreApplication::translate(
                        "Setup", "\"%1\" is one of several names of a file (a hard link); the "
                                 "share keeps files of one name only")
                        .arg(path));
    if ((st.st_uid != owner || st.st_gid != group) && ::fchown(fd, owner, group) != 0)
        return fail(
            systemError(QCoreApplication::translate("Setup", "Cannot give an owner to"), path));
    // chmod after chown: a change of owner clears the set-group-id bit.
    if (::fchmod(fd, mode) != 0)
        return fail(
            systemError(QCoreApplication::translate("Setup", "Cannot set the mode of"), path));
    return {};
}

Result<> closeFoldersAbove(const QString& path, const QString& top)
{
    // Walked down from top through open folders, never up through names: a
    // link another account swaps in on the way can never carry the change
    // to a folder of the system.
    return visitFoldersDown(
        top, QFileInfo(QDir::cleanPath(path)).path(), [](int fd, const QString& at) -> Result<> {
            struct stat st {};
            if (::fstat(fd, &st) != 0)
                return fail(systemError(QCoreApplication::translate("Setup", "Cannot read"), at));
            const mode_t mode = (st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH | S_IROTH)) | S_IXOTH;
            if (mode != (st.st_mode & 07777) && ::fchmod(fd, mode) != 0)
                return fail(systemError(
                    QCoreApplication::translate("Setup", "Cannot set the mode of"), at));
            return {};
        });
}

} // namespace quendrix::setup
