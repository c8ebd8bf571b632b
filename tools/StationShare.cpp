/*
 * Prepares a station's drive C for sharing with the server's account and writes the smb.conf
 * section that goes with it. check() vets the fields, apply() calls it again, looks up the numeric
 * ids and sets owners and modes, and section() only fills in text, so it counts on check() having
 * passed. Errors come back as text, an empty string meaning success. apply() stops at the first
 * error and leaves earlier changes in place.
 */
#include "StationShare.h"

#include "LocalFiles.h"
#include "Paths.h"
#include "PlatformTexts.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

namespace {
// The account's own id is kept only to compare it with the user's. Its access comes through group,
// while userGroup goes on the files outside the command folder.
struct Ids {
    uid_t user = 0;
    uid_t account = 0;
    gid_t group = 0;
    gid_t userGroup = 0;
};

// Reads errno, so it must be called straight after the system call that failed, before another
// call can overwrite it.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Owner and mode of one path; a missing optional file is skipped.
QString set(const QString& path, uid_t owner, gid_t group, mode_t mode, bool optional = false)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    // lstat() looks at a link itself and not at its target, which is what lets the next test see
    // it. Only ENOENT excuses an optional file; a folder that may not be searched is still an
    // error.
    if (::lstat(local.constData(), &st) != 0) {
        if (optional && errno == ENOENT)
            return {};
        return systemError(QStringLiteral("Cannot read"), path);
    }
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("\"%1\" is a symbolic link; the share follows none").arg(path);
    // An owner and group that are already right are left alone, as giving a file to another user
    // takes root's rights.
    if ((st.st_uid != owner || st.st_gid != group) &&
        ::lchown(local.constData(), owner, group) != 0)
        return systemError(QStringLiteral("Cannot give an owner to"), path);
    // chmod after chown: a change of owner clears the set-group-id bit.
    if (::chmod(local.constData(), mode) != 0)
        return systemError(QStringLiteral("Cannot set the mode of"), path);
    return {};
}

// Takes write away from group and others, leaving the rest as it is.
QString noWriteButOwner(const QString& path)
{
    const QByteArray local = QFile::encodeName(path);
    struct stat st {};
    if (::stat(local.constData(), &st) != 0)
        return systemError(QStringLiteral("Cannot read"), path);
    // The mask 07777 drops the file type that st_mode also holds and keeps the special bits: 0775
    // becomes 0755, and 01777 becomes 01755.
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        ::chmod(local.constData(), st.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) != 0)
        return systemError(QStringLiteral("Cannot set the mode of"), path);
    return {};
}

std::optional<Ids> ids(const StationShare& s, QString* error)
{
    Ids out;
    const passwd* user = ::getpwnam(s.stationUser.toLocal8Bit().constData());
    if (!user) {
        *error =
            QStringLiteral("No user \"%1\" on this computer (the station user)").arg(s.stationUser);
        return std::nullopt;
    }
    // Copied out at once: getpwnam() may use the same record again for the account looked up next.
    out.user = user->pw_uid;
    out.userGroup = user->pw_gid;
    const passwd* account = ::getpwnam(s.account.toLocal8Bit().constData());
    if (!account) {
        *error = QStringLiteral("No user \"%1\" on this computer: Samba maps the server's "
                                "account to a user of the same name (adduser --system "
                                "--group %1, then smbpasswd -a %1)")
                     .arg(s.account);
        return std::nullopt;
    }
    out.account = account->pw_uid;
    out.group = account->pw_gid;
    if (!s.group.isEmpty()) {
        const group* g = ::getgrnam(s.group.toLocal8Bit().constData());
        if (!g) {
            *error = QStringLiteral("No group \"%1\" on this computer").arg(s.group);
            return std::nullopt;
        }
        out.group = g->gr_gid;
    }
    // The numbers are compared and not the names, so two names that share one user id are caught
    // as well.
    if (out.user == out.account) {
        *error = QStringLiteral("The station user and the server's account must differ: the "
                                "owner of the command folder could change everything in it");
        return std::nullopt;
    }
    return out;
}
} // namespace

QString StationShare::check() const
{
    if (driveC.isEmpty() || !QDir::isAbsolutePath(driveC))
        return QStringLiteral("The station's drive C folder must be given as an absolute path "
                              "(--drive-c DIR)");
    // Cleaning comes first so that a roundabout form such as "/var/.." is also seen as the root.
    if (QDir::cleanPath(driveC) == QLatin1String("/"))
        return QStringLiteral("The station's drive C must be a folder of its own (e.g. "
                              "/var/lib/quendrix/C), never the root of the system: the share "
                              "shows all of it");
    if (account.isEmpty())
        return QStringLiteral("No account for the server (--account NAME, or the username of "
                              "--smb-credentials FILE)");
    if (stationUser.isEmpty())
        return QStringLiteral("No station user: the account quendrix-station runs as "
                              "(--station-user NAME)");
    // These names go into the smb.conf section as they stand. An empty group has no characters to
    // test and passes, as it is optional; "é" is a letter but lies above 127 and is refused.
    for (const QString& n : {account, stationUser, group}) {
        for (const QChar c : n) {
            if (!(c.isLetterOrNumber() && c.unicode() < 128) && !QStringLiteral("._-").contains(c))
                return QStringLiteral("Not a user or group name: \"%1\"").arg(n);
        }
    }
    return {};
}

QString StationShare::section() const
{
    const QString path = QDir::cleanPath(driveC);
    return QStringLiteral(
               "# The station's share \"C\" for the Quendrix server: its account alone,\n"
               "# no guests. What it may write is kept by the file modes quendrix-setup\n"
               "# station-share sets: the command file, rewritten in place, and nothing\n"
               "# else. Put \"map to guest = never\" in [global] too.\n"
               "[C]\n"
               "   comment = Quendrix station\n"
               "   path = %1\n"
               "   valid users = %2\n"
               "   guest ok = no\n"
               "   read only = no\n"
               "   browseable = no\n"
               "   follow symlinks = no\n"
               "   wide links = no\n"
               "   hide unreadable = yes\n")
        .arg(path, account);
}

QString StationShare::apply() const
{
    if (QString err = check(); !err.isEmpty())
        return err;
    QString error;
    const auto id = ids(*this, &error);
    if (!id)
        return error;
    const DrivePaths drive(driveC);
    const QString client = drive.toLocal(win::clientFolder);
    const QString command = client + QStringLiteral("/command");
    if (!QDir().mkpath(command))
        return cannotCreateFolderText.arg(command);
    const QString commandFile = command + QStringLiteral("/command.inf");
    // A file already there keeps its contents. A missing one must be made now, because its entry
    // in the table below is not optional and set() would fail on it.
    if (!QFileInfo::exists(commandFile)) {
        const IoResult r = saveLocalFile(commandFile, commandFile, QByteArray("0\r\n").repeated(8));
        if (!r.ok())
            return r.error;
    }
    // The folders above the client folder: nobody but their owner writes there.
    for (QString up = QFileInfo(client).path();; up = QFileInfo(up).path()) {
        // The end of the walk is tested after this call, so drive C itself loses the write bits
        // too.
        if (QString err = noWriteButOwner(up); !err.isEmpty())
            return err;
        if (QDir::cleanPath(up) == QDir::cleanPath(driveC) || up == QLatin1String("/"))
            break;
    }
    // In the command folder 02750 lets the group enter and list, but not create, rename or delete,
    // and new files take the folder's group. The command file's 0660 lets the group rewrite it in
    // place, while 0640 leaves conect.inf for it to read only.
    const struct {
        QString path;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool optional;
    } entries[] = {
        {client, id->user, id->userGroup, 0755, false},
        {client + QStringLiteral("/s4.inf"), id->user, id->userGroup, 0644, true},
        {command, id->user, id->group, 02750, false},
        {commandFile, id->user, id->group, 0660, false},
        {command + QStringLiteral("/conect.inf"), id->user, id->group, 0640, true},
    };
    for (const auto& e : entries) {
        if (QString err = set(e.path, e.owner, e.group, e.mode, e.optional); !err.isEmpty())
            return err;
    }
    return {};
}

} // namespace quendrix::setup
