#include "LocalFiles.h"
#include "Paths.h"
#include "Settings.h"
#include "Share.h"

#include <QDir>

namespace quendrix {

LocalShare::LocalShare(QString root)
    : m_root(QDir::cleanPath(std::move(root)))
{
}

QString LocalShare::localPath(const QString& uncPath) const
{
    if (!uncPath.startsWith(QLatin1String("\\\\")))
        return {};
    const QStringList parts = uncPath.mid(2).split(QLatin1Char('\\'));
    // A computer, a share and at least one name below it; nothing that climbs out.
    if (parts.size() < 3)
        return {};
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String("..")
            || part.contains(QLatin1Char('/')))
            return {};
    }
    return m_root + QLatin1Char('/') + parts.join(QLatin1Char('/'));
}

IoResult LocalShare::read(const QString& uncPath)
{
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileOpenError(uncPath, QStringLiteral("The network path was not found")));
    return readLocalFile(local, uncPath);
}

IoResult LocalShare::write(const QString& uncPath, const QByteArray& bytes)
{
    const QString local = localPath(uncPath);
    if (local.isEmpty())
        return IoResult::failure(fileCreateError(uncPath, QStringLiteral("The network path was not found")));
    return saveLocalFile(local, uncPath, bytes);
}

QStringList LocalShare::listComputers()
{
    return QDir(m_root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace quendrix
