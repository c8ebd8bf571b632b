#pragma once

// The counter's program as the end-to-end tests run it: in-process, on a
// server tree of its own, reaching real stations (local folders or SMB).

#include "BlockJournal.h"
#include "Messages.h"
#include "Paths.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Settings.h"
#include "TForm1.h"
#include "support/Answered.h"

#include <QFile>
#include <initializer_list>
#include <memory>

namespace quendrix::test {

// Starts nothing: a test's refresh all must not start a second server.
class NoLauncher : public ProgramLauncher {
public:
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
};

inline QStringList lines(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromLatin1(t);
    return out;
}

// The server of settings with names in its registry, on share, started and
// shown in timed working; no block of an earlier run to carry on. Null when
// the registry cannot be written.
inline std::unique_ptr<ServerApp> startCounter(const Settings& settings,
                                               std::shared_ptr<Share> share,
                                               const QStringList& names, Messages& messages,
                                               ProgramLauncher& launcher)
{
    const DrivePaths drive(settings.driveC);
    QFile registry(drive.toLocal(win::serverFolder + u'\\' + win::registryRelative));
    const QByteArray listed = names.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
    if (!registry.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        registry.write(listed) != listed.size())
        return {};
    registry.close();
    QFile::remove(drive.toLocal(BlockJournal::windowsPath()));
    auto app = std::make_unique<ServerApp>(settings, std::move(share), messages, launcher,
                                           drive.toLocal(win::serverFolder));
    app->start();
    app->chooseTimedWorking();
    return app;
}

// Every request to the stations on the board has been answered and handled.
inline bool answered(ServerApp& app)
{
    return answered(app.pool(), app.form1());
}

} // namespace quendrix::test
