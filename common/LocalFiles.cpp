/*
 * Reads, replaces and patches files on this computer, turning each failure into an IoResult whose
 * text shows windowsPath while the work is done on localPath. Saving goes through a temporary file
 * and a rename; overwriting works inside the existing file and refuses to make or lengthen one.
 */
#include "LocalFiles.h"

#include "PlatformTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quendrix {

namespace {
QString reasonOf(const QFileDevice& file, const QString& localPath)
{
    // Both must hold for the "not found" text: a file that exists but will not open keeps the
    // platform's reason. exists follows links, so a link to nothing counts as missing.
    if (!QFileInfo::exists(localPath) && file.error() == QFileDevice::OpenError)
        return fileNotFoundText;
    return file.errorString();
}
} // namespace

IoResult readLocalFile(const QString& localPath, const QString& windowsPath)
{
    QFile file(localPath);
    if (QFileInfo(localPath).isDir())
        return IoResult::failure(fileOpenError(windowsPath, accessDeniedText));
    if (!file.open(QIODevice::ReadOnly))
        return IoResult::failure(fileOpenError(windowsPath, reasonOf(file, localPath)));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so only this check tells a broken read from
    // a short file.
    if (file.error() != QFileDevice::NoError)
        return IoResult::failure(fileOpenError(windowsPath, file.errorString()));
    return IoResult::success(std::move(bytes));
}

IoResult saveLocalFile(const QString& localPath, const QString& windowsPath,
                       const QByteArray& bytes)
{
    QSaveFile file(localPath);
    if (!file.open(QIODevice::WriteOnly))
        return IoResult::failure(fileCreateError(windowsPath, file.errorString()));
    // QSaveFile::commit() of Qt 6.4 ignores a failed last flush (a disk that
    // fills up mid-write) and renames the short file over the old one, so
    // flush here and give up on any short write.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        // Taken before the write is cancelled, so that the text reports the write that failed.
        const QString reason = file.errorString();
        file.cancelWriting();
        return IoResult::failure(fileCreateError(windowsPath, reason));
    }
    if (!file.commit())
        return IoResult::failure(fileCreateError(windowsPath, file.errorString()));
    return IoResult::success();
}

IoResult overwriteLocalBytes(const QString& localPath, const QString& windowsPath, qint64 offset,
                             const QByteArray& bytes)
{
    QFile file(localPath);
    // ExistingOnly because ReadWrite alone would create a missing file.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
        return IoResult::failure(fileCreateError(windowsPath, reasonOf(file, localPath)));
    // The bytes must fit inside the file as it is now: 4 bytes at offset 6 fit a file of 10, at
    // offset 7 they do not.
    if (offset < 0 || offset + bytes.size() > file.size())
        return IoResult::failure(fileCreateError(windowsPath, fileKeptChangingText));
    if (!file.seek(offset) || file.write(bytes) != bytes.size() || !file.flush())
        return IoResult::failure(fileCreateError(windowsPath, file.errorString()));
    return IoResult::success();
}

} // namespace quendrix
