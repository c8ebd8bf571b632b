#pragma once

#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Share.h"

#include <QTemporaryDir>
#include <mutex>
#include <optional>

namespace quendrix::test {

// Records the programs it is asked to start and starts none.
class RecordingLauncher : public ProgramLauncher {
public:
    struct Call {
        QString program;
        QStringList args;
        QString workingDir;
    };
    bool start(const QString& program, const QStringList& args, const QString& workingDir) override
    {
        calls.push_back({program, args, workingDir});
        return false;
    }
    std::vector<Call> calls;
};

// Passes every access on and keeps the paths asked for.
class RecordingShare : public Share {
public:
    explicit RecordingShare(std::shared_ptr<Share> inner)
        : m_inner(std::move(inner))
    {
    }
    IoResult read(const QString& path) override
    {
        note(path);
        return m_inner->read(path);
    }
    IoResult write(const QString& path, const QByteArray& bytes) override
    {
        note(path);
        return m_inner->write(path, bytes);
    }
    QStringList paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    void note(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_paths << path;
    }
    std::shared_ptr<Share> m_inner;
    mutable std::mutex m_mutex;
    QStringList m_paths;
};

// A server installation and a network of station folders in a temporary
// folder, and a server built on them.
class BoardFixture {
public:
    explicit BoardFixture(const QStringList& registryNames = {});

    void writeRegistry(const QByteArray& bytes) const;
    // A client folder with its command file and, unless nullopt, a marker holding markerBytes.
    void makeStation(const QString& name,
                     std::optional<QByteArray> markerBytes = QByteArray("1\r\n")) const;
    void removeMarker(const QString& name) const;
    QString markerPath(const QString& name) const;

    Settings settings(int timeoutMs = 10000) const;
    // share: the stations' share, the local folders when null.
    std::unique_ptr<ServerApp> makeApp(std::shared_ptr<Share> share = {}, int timeoutMs = 10000,
                                       QString workingFolder = {});

    QTemporaryDir dir;
    QString driveC;
    QString netRoot;
    QString serverFolder;
    RecordedMessages messages;
    RecordingLauncher launcher;
};

} // namespace quendrix::test
