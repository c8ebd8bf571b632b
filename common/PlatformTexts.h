#pragma once

#include <QString>

namespace quendrix {

// The platform's own texts (as Windows and its database layer word them),
// shared by every program. The file error sentences around them are in
// IoResult.h.

// Reasons a file or a share was refused.
inline const QString fileNotFoundText = QStringLiteral("The system cannot find the file specified");
inline const QString accessDeniedText = QStringLiteral("Access is denied");
inline const QString networkPathNotFoundText = QStringLiteral("The network path was not found");
// Another writer changed the lines before the ones being written at every try.
inline const QString fileKeptChangingText =
    QStringLiteral("The file kept changing while it was being written");
// A station file over maxStationFileBytes (Share.h); %1: the bound in KB.
inline const QString tooLargeForAStationFileText =
    QStringLiteral("The file is larger than %1 KB, too large for a station file");
// %1: the folder.
inline const QString cannotCreateFolderText = QStringLiteral("Cannot create folder \"%1\"");
// A table that is not open.
inline const QString closedDatasetText =
    QStringLiteral("Cannot perform this operation on a closed dataset");

// The platform's conversion error texts, for a text that is not a number.
QString notValidIntegerText(const QString& text);
QString notValidFloatText(const QString& text);

} // namespace quendrix
