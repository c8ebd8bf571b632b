#include "NewFiles.h"

#include "Descriptor.h"
#include "PlatformTexts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

namespace {
// The names leading from top down to path, or nothing when path is not below top.
std::optional<QStringList> namesBelow(const QString& top, const QString& path)
{
    QString prefix = QDir::cleanPath(top);
    if (!prefix.endsWith(u'/'))
        prefix += u'/';
    const QString clean = QDir::cleanPath(path);
    if (!clean.startsWith(prefix))
        return std::nullopt;
    return clean.sliced(prefix.size()).split(u'/', Qt::SkipEmptyParts);
}

QString notBelowText(const QString& top, const QString& path)
{
    return QCoreApplication::translate("Setup", "\"%1\" is not below \"%2\"").arg(path, top);
}

bool isSymbolicLink(int folder, const QByteArray& name)
{
    struct stat st {};
    return ::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode);
}

// Whether only root (or whoever runs the set-up) could have put a link at
// top: it is followed then. In a folder another account writes (the station
// service's own /var/lib/quendrix-station), that account could swap drive C
// for a link to any folder of the system, and root would change it.
bool linkAtTopTrusted(const QString& top)
{
    const QString above = QFileInfo(QDir::cleanPath(top)).path();
    struct stat st {};
    if (::stat(QFile::encodeName(above).constData(), &st) != 0)
        return false;
    const bool ours = st.st_uid == 0 || st.st_uid == ::geteuid();
    return ours && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the folder names lead to from top, one name at a time and none
// through a link (top itself only through a trusted one), making the missing
// ones when make is set, and calls visit on each (top included) as it goes.
Result<Descriptor> openFolderBelow(const QString& top, const QStringList& names, bool make,
                                   const FolderVisit& visit = {})
{
    const int noLink = linkAtTopTrusted(top) ? 0 : O_NOFOLLOW;
    Descriptor folder{
        ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | noLink)};
    if (!folder.isOpen()) {
        // O_DIRECTORY with O_NOFOLLOW meets a link as "not a directory".
        const bool link = (errno == ELOOP || errno == ENOTDIR) && QFileInfo(top).isSymLink();
        return fail(link ? symbolicLinkText(top)
                         : systemError(QCoreApplication::translate("Setup", "Cannot read"), top));
    }
    QString at = QDir::cleanPath(top);
    if (visit) {
        if (Result<> visited = visit(folder.fd(), at); !visited)
            return Failure{visited.error()};
    }
    for (const QString& name : names) {
        at += u'/' + name;
        const QByteArray local = QFile::encodeName(name);
        if (make && ::mkdirat(folder.fd(), local.constData(), 0777) != 0 && errno != EEXIST)
            return fail(cannotCreateFolderText.arg(at));
        Descriptor next{::openat(folder.fd(), local.constData(),
                                 O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
        if (!next.isOpen()) {
            return fail(
                isSymbolicLink(folder.fd(), local)
                    ? symbolicLinkText(at)
                    : systemError(QCoreApplication::translate("Setup", "Cannot open the folder"),
                                  at));
        }
        folder = std::move(next);
        if (visit) {
            if (Result<> visited = visit(folder.fd(), at); !visited)
                return Failure{visited.error()};
        }
    }
    return Result<Descriptor>(std::move(folder));
}

bool writeAll(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

Result<> makeFoldersBelow(const QString& top, const QString& path)
{
    const auto names = namesBelow(top, path);
    if (!names)
        return fail(notBelowText(top, path));
    // Top is the folder the set-up was given: made as named, links and all.
    if (!QDir().mkpath(top))
        return fail(cannotCreateFolderText.arg(top));
    if (const Result<Descriptor> opened = openFolderBelow(top, *names, true); !opened)
        return Failure{opened.error()};
    return {};
}

Result<> visitFoldersDown(const QString& top, const QString& path, const FolderVisit& visit)
{
    const auto names = namesBelow(top, path);
    if (!names)
        return fail(notBelowText(top, path));
    if (const Result<Descriptor> opened = openFolderBelow(top, *names, false, visit); !opened)
        return Failure{opened.error()};
    return {};
}

Result<> writeNewFile(const QString& top, const QString& path, const QByteArray& bytes)
{
    auto names = namesBelow(top, path);
    if (!names || names->isEmpty())
        return fail(notBelowText(top, path));
    const QByteArray name = QFile::encodeName(names->takeLast());
    const Result<Descriptor> opened = openFolderBelow(top, *names, false);
    if (!opened)
        return Failure{opened.error()};
    const Descriptor& folder = *opened;
    // O_EXCL never follows a link, dangling or not: whatever holds the name
    // already is kept, and only a link is an error.
    Descriptor file{::openat(folder.fd(), name.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
    if (!file.isOpen()) {
        if (errno != EEXIST)
            return fail(systemError(QCoreApplication::translate("Setup", "Cannot create"), path));
        if (isSymbolicLink(folder.fd(), name))
            return fail(symbolicLinkText(path));
        return {};
    }
    if (!writeAll(file.fd(), bytes) || !file.close()) {
        const QString error =
            systemError(QCoreApplication::translate("Setup", "Cannot write"), path);
        // A short file would be kept as it is by the next run.
        ::unlinkat(folder.fd(), name.constData(), 0);
        return fail(error);
    }
    return {};
}

} // namespace quendrix::setup
