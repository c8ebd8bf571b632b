#pragma once

#include "Paths.h"
#include "Result.h"

#include <QString>
#include <QStringList>

namespace quendrix::setup {

// Creates a fresh server installation under the folder that stands for drive
// C: folders, the station registry listing stationNames, the tariff file
// "0.5" CR LF "0.5" CR LF, the database folders with empty tables and the
// café's identity beside the ledger. Existing files are left as they are,
// but a non-empty cafeName renames the café.
Result<> createServerTree(const QString& driveCRoot, const QStringList& stationNames = {},
                          const QString& cafeName = {});

// Creates a station's client folder under a local-folder net root: the
// command file as a fresh station has it and the connection marker.
Result<> createStationFolder(const QString& netRoot, const QString& stationName);

// Where a file of a station's drive C (windowsPath, "C:\\...") lies under a
// local-folder net root, as the station's share "C" would show it.
QString stationLocalPath(const QString& netRoot, const QString& stationName,
                         const QString& windowsPath);

} // namespace quendrix::setup
