#pragma once

#include <QString>

namespace quendrix {

// The fixed names of the installation, in their Windows form, and where they
// land on this computer. Messages always show the Windows form.
namespace win {
inline const QString serverFolder = QStringLiteral("C:\\Program Files\\Vorlandix\\QuendrixServer");
inline const QString clientFolder = QStringLiteral("C:\\Program Files\\Vorlandix\\QuendrixNet");
inline const QString tariffFile = serverFolder + QStringLiteral("\\commandServer\\costControl.inf");
inline const QString cardTariffFile =
    serverFolder + QStringLiteral("\\commandServer\\costCard.inf");
inline const QString controlDataFolder = serverFolder + QStringLiteral("\\Data\\Control");
inline const QString cardDataFolder = serverFolder + QStringLiteral("\\Data\\Card");
inline const QString tempCardDataFolder = serverFolder + QStringLiteral("\\Data\\TempCard");
inline const QString serverChoiceFile = clientFolder + QStringLiteral("\\s4.inf");
// A station's command file (CommandProtocol.h) and its connection marker.
inline const QString commandFolder = clientFolder + QStringLiteral("\\command");
inline const QString commandFile = commandFolder + QStringLiteral("\\command.inf");
inline const QString markerFile = commandFolder + QStringLiteral("\\conect.inf");
// Relative to the server's working folder.
inline const QString registryRelative = QStringLiteral("commandServer\\ComputersConect.inf");
inline const QString registryFile = serverFolder + QStringLiteral("\\") + registryRelative;
// A path of drive C as the computer's share "C" shows it: "C:\\X" is "\\C\\X".
// Joined to "\\" + a computer name, it names the file on that computer.
inline QString shareTail(const QString& windowsPath)
{
    return QStringLiteral("\\C") + windowsPath.sliced(2);
}
inline const QString commandFileTail = shareTail(commandFile);
inline const QString markerFileTail = shareTail(markerFile);
inline const QString serverRegistryTail = shareTail(registryFile);
} // namespace win

// "\\" + name + tail, nothing trimmed or changed in case.
QString stationPath(const QString& stationName, const QString& tail);
// The set-up tool's form: the chosen name already carries its two backslashes.
QString serverRegistryPath(const QString& uncServerName);

// False for a name that could change what a path names: empty, a separator,
// a drive colon, "..", a control character or any of \ / : * ? " < > |.
bool isPathSafeName(const QString& name);

// Maps drive-C paths of the installation onto this computer.
class DrivePaths {
public:
    explicit DrivePaths(QString driveCRoot = {});

    // "C:\X\Y" -> "<root>/X/Y"; any other path only has its separators turned.
    QString toLocal(const QString& windowsPath) const;
    // The inverse, for messages: a local path under the root back to "C:\...".
    QString toWindows(const QString& localPath) const;
    const QString& root() const { return m_root; }

private:
    QString m_root;
};

} // namespace quendrix
