#include "LocalFiles.h"
#include "Paths.h"
#include "PlatformTexts.h"
#include "Settings.h"
#include "Share.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix {

namespace {
struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
};

// A station file is read whole but never more than a station file can be: a
// pipe or a device in its place would never end (or never start), and a huge
// file would take the station's whole time.
IoResult readStationFile(const QString& local, const QString& uncPath)
{
    auto refused = [&](const QString& reason) {
        return IoResult::failure(fileOpenError(uncPath, reason));
    };
    // Without O_NONBLOCK, opening a pipe that nobody writes waits for a writer.
    const int fd =
        ::open(QFile::encodeName(local).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return refused(fileNotFoundText);
        return refused(qt_error_string(error));
    }
    const FdCloser closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return refused(qt_error_string(errno));
    if (S_ISDIR(st.st_mode))
        return refused(accessDeniedText);
    if (!S_ISREG(st.st_mode))
        return refused(
            QStringLiteral("Not a regular file (a pipe or a device stands in its place)"));
    const auto tooLarge = [&] {
        return refused(tooLargeForAStationFileText.arg(maxStationFileBytes / 1024));
    };
    if (st.st_size > maxStationFileBytes)
        return tooLarge();
    QByteArray bytes(maxStationFileBytes + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return refused(qt_error_string(errno));
        if (n == 0)
            break;
        got += n;
    }
    // It grew while being read.
    if (got > maxStationFileBytes)
        return tooLarge();
    bytes.truncate(got);
    return IoResult::success(std::move(bytes));
}
} // namespace

LocalShare::LocalShare(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

QString LocalShare::localPath(const QString& uncPath) const
{
    if (!uncPath.startsWith(QLatin1String("\\\\")))
        return {};
    const QStringList parts = uncPath.mid(2).split(QLatin1Char('\\'));
    // A computer, a share and at least one name below it; nothing that climbs out.
    if (parts.size() < 3)
        return {};
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..") ||
            part.contains(QLatin1Char('/')))
            return {};
    }
    return m_root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

IoResult LocalShare::read(const QString& uncPath)
{
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileOpenError(uncPath, networkPathNotFoundText));
    return readStationFile(local, uncPath);
}

IoResult LocalShare::write(const QString& uncPath, const QByteArray& bytes)
{
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    return saveLocalFile(local, uncPath, bytes);
}

IoResult LocalShare::createExclusive(const QString& uncPath, const QByteArray& bytes, bool* taken)
{
    if (taken)
        *taken = false;
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    // O_EXCL: the kernel lets exactly one creator through, and EEXIST tells
    // a name that is taken from every other failure, even if its holder
    // removes it a moment later.
    const int fd =
        ::open(QFile::encodeName(local).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        if (taken)
            *taken = error == EEXIST;
        return IoResult::failure(fileCreateError(uncPath, qt_error_string(error)));
    }
    QFile file;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QFile::remove(local);
        return IoResult::failure(fileCreateError(uncPath, file.errorString()));
    }
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(local);
        return IoResult::failure(fileCreateError(uncPath, reason));
    }
    return IoResult::success();
}

IoResult LocalShare::remove(const QString& uncPath)
{
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    QFile file(local);
    if (!file.remove() && QFileInfo::exists(local))
        return IoResult::failure(fileCreateError(uncPath, file.errorString()));
    return IoResult::success();
}

IoResult LocalShare::rename(const QString& uncPath, const QString& newUncPath)
{
    const QString from = localPath(uncPath);
    const QString to = localPath(newUncPath);
    if (from.isEmpty() || to.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    // rename(2) itself, not QFile::rename: that one falls back to a copy,
    // which two callers could both make of one file.
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return IoResult::failure(fileCreateError(uncPath, qt_error_string(errno)));
    return IoResult::success();
}

IoResult LocalShare::replaceTail(const QString& uncPath, const QByteArray& head,
                                 const QByteArray& tail, bool* headChanged)
{
    if (headChanged)
        *headChanged = false;
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, networkPathNotFoundText));
    const auto refused = [&](int error) {
        return IoResult::failure(fileCreateError(uncPath, error == ENOENT || error == ENOTDIR
                                                              ? fileNotFoundText
                                                              : qt_error_string(error)));
    };
    const QByteArray name = QFile::encodeName(local);
    // No O_CREAT: a file that is gone is not made again with only its tail.
    const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return refused(errno);
    const FdCloser closer{fd};
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return refused(errno);
    if (!S_ISREG(opened.st_mode))
        return refused(S_ISDIR(opened.st_mode) ? EISDIR : EINVAL);
    QByteArray now(head.size(), Qt::Uninitialized);
    if (::pread(fd, now.data(), size_t(now.size()), 0) != ssize_t(now.size()) || now != head) {
        if (headChanged)
            *headChanged = true;
        return IoResult::failure(fileCreateError(uncPath, fileKeptChangingText));
    }
    // The new bytes over the old, then the cut: a reader never sees an empty file.
    for (qsizetype done = 0; done < tail.size();) {
        const ssize_t n = ::pwrite(fd, tail.constData() + done, size_t(tail.size() - done),
                                   off_t(head.size() + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Broken off in the lines it changes: what they hold now is not known.
        if (n <= 0)
            return IoResult::unknownOutcome(
                fileCreateError(uncPath, qt_error_string(n < 0 ? errno : EIO)));
        done += n;
    }
    if (opened.st_size != off_t(head.size() + tail.size()) &&
        ::ftruncate(fd, off_t(head.size() + tail.size())) != 0)
        return IoResult::unknownOutcome(fileCreateError(uncPath, qt_error_string(errno)));
    // A writer that replaces the whole file (a new file renamed over it)
    // since it was opened took these bytes with the old file: write again.
    struct stat named {};
    if (::stat(name.constData(), &named) != 0 || named.st_ino != opened.st_ino ||
        named.st_dev != opened.st_dev) {
        if (headChanged)
            *headChanged = true;
        return IoResult::failure(fileCreateError(uncPath, fileKeptChangingText));
    }
    return IoResult::success();
}

QStringList LocalShare::listComputers()
{
    return QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace quendrix
