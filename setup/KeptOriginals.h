#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace quendrix::setup {

// System files the set-up writes, each with its original kept once: the
// first change keeps what was there as FILE.quendrix-orig (owner and mode
// too), or the empty marker FILE.quendrix-made when there was no file;
// later changes keep that first backup, and putBackOriginal() restores it
// byte for byte (or removes a file that was not there). The same names as
// station-lockdown's, so either undo reads the other's. A file or backup
// that is a symbolic link is refused and left alone. Names end in neither
// ".conf" nor anything a conf.d folder reads.

// The file's bytes; empty when there is no file.
Result<QByteArray> readSystemFile(const QString& path);

// Puts bytes in place of path, never half written: true when it changed.
// A new file gets owner root and newMode; a file there keeps its own.
Result<bool> writeKeepingOriginal(const QString& path, const QByteArray& bytes,
                                  mode_t newMode = 0644);

// Restores the first backup: true when something was put back.
Result<bool> putBackOriginal(const QString& path);

} // namespace quendrix::setup
