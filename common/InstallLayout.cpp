/*
 * Derives every installed path from the program's own file. of takes the folder that holds the
 * program, requires the name "bin" and hands its parent to the constructor as the prefix; the
 * constructor then finds the root under which var and etc lie.
 */
#include "InstallLayout.h"

#include <QDir>
#include <QFileInfo>

namespace quendrix {

InstallLayout::InstallLayout(QString prefix)
    : m_prefix(std::move(prefix))
{
    const QFileInfo info(m_prefix);
    m_root = info.fileName() == QLatin1String("usr") ? info.path() : m_prefix;
    // The paths below are appended without a leading slash, so the root must end in one: "/opt/q"
    // gets it here, while "/usr" has already given "/".
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root += QLatin1Char('/');
}

std::optional<InstallLayout> InstallLayout::of(const QString& programPath)
{
    const QString folder = QFileInfo(QDir::cleanPath(programPath)).path();
    if (QFileInfo(folder).fileName() != QLatin1String("bin"))
        return std::nullopt;
    return InstallLayout(QFileInfo(folder).path());
}

std::optional<InstallLayout> InstallLayout::ofThisProgram()
{
    // The kernel's link names the file itself, whatever path or link started it.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // canonicalFilePath is empty when the link cannot be resolved.
    return self.isEmpty() ? std::nullopt : of(self);
}

QString InstallLayout::smbWorker() const
{
    return QDir(m_prefix).filePath(QStringLiteral("lib/quendrix/quendrix-smb-worker"));
}

QString InstallLayout::counterDriveC() const
{
    return m_root + QStringLiteral("var/lib/quendrix/C");
}

QString InstallLayout::stationDriveC() const
{
    return m_root + QStringLiteral("var/lib/quendrix-station/C");
}

QString InstallLayout::smbCredentials() const
{
    return m_root + QStringLiteral("etc/quendrix/smb-credentials");
}

} // namespace quendrix
