#pragma once

#include "IoResult.h"

namespace quendrix {

// Whole-file read and atomic save of a file on this computer. windowsPath is
// the name the error texts show.
IoResult readLocalFile(const QString& localPath, const QString& windowsPath);
// Writes a temporary file beside the target, flushes it and renames it over
// the target, so a save that breaks off leaves the old file whole.
IoResult saveLocalFile(const QString& localPath, const QString& windowsPath,
                       const QByteArray& bytes);
// Writes bytes over the file's own at offset, in place, without changing its
// length. No new file is made, so another writer that changes other lines of
// the same file in place never writes into a file that is no longer there.
IoResult overwriteLocalBytes(const QString& localPath, const QString& windowsPath, qint64 offset,
                             const QByteArray& bytes);

} // namespace quendrix
