#pragma once

#include <QString>
#include <QStringList>

namespace quendrix::setup {

// Creates a fresh server installation under the folder that stands for drive
// C: folders, the station registry listing stationNames, the tariff file
// "0.5" CR LF "0.5" CR LF, the database folders with empty tables and the
// café's identity beside the ledger. Existing files are left as they are,
// but a non-empty cafeName renames the café. Returns an error text, empty on
// success.
QString createServerTree(const QString& driveCRoot, const QStringList& stationNames = {},
                         const QString& cafeName = {});

// Creates a station's client folder under a local-folder net root: the
// command file as a fresh station has it and the connection marker.
QString createStationFolder(const QString& netRoot, const QString& stationName);

// Where a file of a station's drive C (windowsPath, "C:\\...") lies under a
// local-folder net root, as the station's share "C" would show it.
QString stationLocalPath(const QString& netRoot, const QString& stationName,
                         const QString& windowsPath);
// Local folder of a station's client folder under a net root.
QString stationClientFolder(const QString& netRoot, const QString& stationName);

} // namespace quendrix::setup
