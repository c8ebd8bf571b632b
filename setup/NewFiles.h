#pragma once

#include "Result.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace quendrix::setup {

// Folders and files the set-up makes where they are missing, below a top
// folder it trusts (the drive C or net root it was given). Another account
// may write in some folders of the tree (the command folders), so every name
// below top is opened without following a symbolic link: a link planted in
// place of a folder or of the file is refused with its name and left as it
// is, and nothing is made where it points. Each fails with the name and why.

// Top itself may be a link the administrator made; one in a folder another
// account may write is refused like any other.

// Makes the folders from top down to path that are missing.
Result<> makeFoldersBelow(const QString& top, const QString& path);

// Makes path holding bytes if nothing is there yet; a file already there is
// kept as it is, so a second run keeps data.
Result<> writeNewFile(const QString& top, const QString& path, const QByteArray& bytes);

// Calls visit on each folder from top down to path, both included, each
// opened as above; the first error (visit's own or an open's) ends it.
using FolderVisit = std::function<Result<>(int fd, const QString& path)>;
Result<> visitFoldersDown(const QString& top, const QString& path, const FolderVisit& visit);

} // namespace quendrix::setup
