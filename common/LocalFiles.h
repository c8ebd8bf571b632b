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

} // namespace quendrix
