/*
 * Replaces system files whole and can take the first replacement back. The state lives on disk
 * beside each file: a backup means there was a file, a marker means there was none, neither means
 * nothing to undo. Writing goes through a link check, then the backup, then the new bytes, so a
 * failure on the way leaves the original in place.
 */
#include "KeptOriginals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

namespace {
const QString origSuffix = QStringLiteral(".quendrix-orig");
const QString madeSuffix = QStringLiteral(".quendrix-made");

// Looks at the name itself, not through a link, so a dangling link still counts as something
// there.
std::optional<struct stat> statOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return st;
}

Result<> noLinks(const QString& path)
{
    // The backup and marker names are checked too, since a link under either would otherwise stand
    // in for the kept original.
    for (const QString& p : {path, path + origSuffix, path + madeSuffix}) {
        const auto st = statOf(p);
        if (st && S_ISLNK(st->st_mode))
            return fail(
                QStringLiteral("%1 is a symbolic link: remove it and run the set-up again").arg(p));
    }
    return {};
}

Result<> save(const QString& path, const QByteArray& bytes, uid_t uid, gid_t gid, mode_t mode)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return fail(QStringLiteral("%1: cannot make its folder").arg(path));
    QSaveFile f(path);
    // With the fallback on, a folder that refuses a temporary file would get the target
    // overwritten in place, which a failure could leave half done.
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    // Only root may give files away, so a run under another account skips the change of owner and
    // still sets the mode.
    const int fd = int(f.handle());
    // Before the rename, so the file is never seen with another owner or mode.
    if ((::geteuid() == 0 && ::fchown(fd, uid, gid) != 0) || ::fchmod(fd, mode) != 0) {
        f.cancelWriting();
        return fail(QStringLiteral("%1: cannot set its owner and mode").arg(path));
    }
    if (!f.commit())
        return fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return {};
}
} // namespace

Result<QByteArray> readSystemFile(const QString& path)
{
    if (auto links = noLinks(path); !links)
        return Failure{links.error()};
    if (!statOf(path))
        return QByteArray();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

Result<bool> writeKeepingOriginal(const QString& path, const QByteArray& bytes, mode_t newMode)
{
    const auto st = statOf(path);
    const Result<QByteArray> before = readSystemFile(path);
    if (!before)
        return Failure{before.error()};
    // An empty file already there equals empty bytes and is left, but a missing one reads as empty
    // too and must still be created, hence the test of st.
    if (st && *before == bytes)
        return false;
    // What was there before the first change, once.
    if (!statOf(path + origSuffix) && !statOf(path + madeSuffix)) {
        const Result<> kept =
            st ? save(path + origSuffix, *before, st->st_uid, st->st_gid, st->st_mode & 07777)
               : save(path + madeSuffix, {}, 0, 0, 0600);
        if (!kept)
            return Failure{kept.error()};
    }
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the file type:
    // 0100640 becomes 0640.
    const Result<> saved = st ? save(path, bytes, st->st_uid, st->st_gid, st->st_mode & 07777)
                              : save(path, bytes, 0, 0, newMode);
    if (!saved)
        return Failure{saved.error()};
    return true;
}

Result<bool> putBackOriginal(const QString& path)
{
    if (auto links = noLinks(path); !links)
        return Failure{links.error()};
    if (statOf(path + origSuffix)) {
        // The rename uses up the backup, so a second undo finds nothing and the next change keeps
        // a fresh original.
        if (::rename(QFile::encodeName(path + origSuffix).constData(),
                     QFile::encodeName(path).constData()) != 0)
            return fail(QStringLiteral("%1: cannot put back %2").arg(path, path + origSuffix));
        return true;
    }
    if (!statOf(path + madeSuffix))
        return false;
    // The marker goes last: if removing the file fails, it is still there and the undo can be run
    // again.
    if (statOf(path) && !QFile::remove(path))
        return fail(QStringLiteral("%1: cannot remove it").arg(path));
    if (!QFile::remove(path + madeSuffix))
        return fail(QStringLiteral("%1: cannot remove it").arg(path + madeSuffix));
    return true;
}

} // namespace quendrix::setup
