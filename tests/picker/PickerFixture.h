/*
 * Gives the picker tests a throw-away network of computers made of plain folders, with real server
 * and station trees built by the set-up code. Every path is derived from the temporary folder and
 * a computer's name, so tests and helpers agree on where a file lies. Check isValid() before use.
 */
#pragma once

#include "Paths.h"
#include "SetupTree.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace quendrix::test {

// A café in a temporary folder, reached through the local-folder backend:
// computer NAME's drive C: is <net>/NAME/C.
class PickerCafe {
public:
    bool isValid() const { return m_dir.isValid(); }
    QString netRoot() const { return m_dir.path() + QStringLiteral("/net"); }
    QString driveC(const QString& computer) const
    {
        return netRoot() + QLatin1Char('/') + computer + QStringLiteral("/C");
    }
    QString registryFile(const QString& server = QStringLiteral("PC0")) const
    {
        return DrivePaths(driveC(server)).toLocal(win::serverFolder) +
               QStringLiteral("/commandServer/ComputersConect.inf");
    }
    QString lockFile(const QString& server = QStringLiteral("PC0")) const
    {
        // The lock lies beside the registry: ComputersConect.inf.lock.
        return registryFile(server) + QStringLiteral(".lock");
    }
    QString choiceFile(const QString& station) const
    {
        return DrivePaths(driveC(station)).toLocal(win::serverChoiceFile);
    }

    // A server installation whose registry holds exactly these bytes.
    bool addServer(const QString& name, const QByteArray& registry)
    {
        // The tree must come first, as writeFile() makes no folders. It then replaces whatever
        // registry the tree came with.
        return setup::createServerTree(driveC(name)).ok() &&
               writeFile(registryFile(name), registry);
    }
    // A station with its client folder.
    bool addStation(const QString& name)
    {
        return setup::createStationFolder(netRoot(), name).ok();
    }

    static QByteArray readFile(const QString& path)
    {
        // A missing file and an empty one both give an empty array.
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        // A partial write counts as a failure.
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace quendrix::test
