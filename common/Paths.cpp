/*
 * Turns computer names and Windows paths into share paths or local paths, and local paths back.
 * The share builders only join strings and check nothing; isPathSafeName is the separate test for
 * a name. DrivePaths cleans its root once, and both of its directions rely on that form.
 */
#include "Paths.h"

#include <QDir>

namespace quendrix {

QString stationPath(const QString& stationName, const QString& tail)
{
    return QStringLiteral("\\\\") + stationName + tail;
}

QString serverRegistryPath(const QString& uncServerName)
{
    return uncServerName + win::serverRegistryTail;
}

bool isPathSafeName(const QString& name)
{
    // Dots are refused as a pair anywhere, so "a..b" fails while "a.b" passes.
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            return false;
    }
    return true;
}

DrivePaths::DrivePaths(QString driveCRoot)
    : m_root(driveCRoot.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(driveCRoot))
{
}

QString DrivePaths::toLocal(const QString& windowsPath) const
{
    QString tail = windowsPath;
    if (tail.startsWith(QLatin1String("C:\\"), Qt::CaseInsensitive))
        tail = tail.mid(3);
    else
        return QString(windowsPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    tail.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Root "/" already ends in the separator; adding another would give "//X".
    return m_root == QLatin1String("/") ? QLatin1Char('/') + tail
                                        : m_root + QLatin1Char('/') + tail;
}

QString DrivePaths::toWindows(const QString& localPath) const
{
    const QString clean = QDir::cleanPath(QDir(localPath).absolutePath());
    // The closing slash keeps siblings out: with root "/srv/c", "/srv/cd/x" does not match.
    const QString prefix = m_root == QLatin1String("/") ? m_root : m_root + QLatin1Char('/');
    if (!clean.startsWith(prefix))
        return clean;
    return QStringLiteral("C:\\") +
           clean.mid(prefix.size()).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace quendrix
