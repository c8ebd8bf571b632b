#pragma once

#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Share.h"
#include "support/RecordingShare.h"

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
    // The servers' clock of dates and times; the system's when null.
    const Clock* clock = nullptr;
    int stations = defaultSlotCount; // the board's slots
};

} // namespace quendrix::test
