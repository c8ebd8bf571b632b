#include "StationRegistrar.h"

#include "LocalFiles.h"
#include "Share.h"

namespace quendrix::picker {

namespace {
constexpr int maxLockAttempts = 3;
} // namespace

bool isComputerName(const QString& name)
{
    return name.size() <= 15 && isPathSafeName(name);
}

StationRegistrar::StationRegistrar(Share& share, DrivePaths drive,
                                   std::function<QString()> computerName, Clock& clock,
                                   LockTiming timing)
    : m_share(share)
    , m_drive(std::move(drive))
    , m_computerName(std::move(computerName))
    , m_clock(clock)
    , m_timing(timing)
{
}

bool StationRegistrar::registerWith(const QString& serverName)
{
    m_error.clear();
    m_denied = false;
    try {
        return run(serverName);
    } catch (const std::exception& e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("Unknown failure"));
    }
}

bool StationRegistrar::run(const QString& serverName)
{
    // Without a chosen computer the path would be "\C\Program Files\...", a
    // folder on this station's own drive: never write there.
    if (!serverName.startsWith(QLatin1String("\\\\")) || !isComputerName(serverName.mid(2)))
        return fail(QStringLiteral("No server chosen"));
    if (m_extended != serverRegistryPath(serverName) && !extendRegistry(serverName))
        return false;
    Memo2.put(0, serverName);
    const IoResult saved =
        saveLocalFile(m_drive.toLocal(win::serverChoiceFile), win::serverChoiceFile, Memo2.bytes());
    if (!saved.ok())
        return fail(saved);
    return true;
}

bool StationRegistrar::extendRegistry(const QString& serverName)
{
    const QString registryPath = serverRegistryPath(serverName);
    // The lock spans load to save: a name another station appends meanwhile
    // would otherwise be overwritten by this save.
    RegistryLock lock(m_share, RegistryLock::lockPathFor(registryPath), m_computerName(), m_clock,
                      m_timing);
    // A station breaking a dead holder's lock sets each lock it looks at aside
    // for a moment; one that was ours it gives back. Finding the lock gone
    // at the check means nothing was saved yet: load and add again.
    for (int attempt = 1;; ++attempt) {
        if (const IoResult held = lock.acquire(); !held.ok())
            return fail(held);
        const IoResult loaded = m_share.read(registryPath);
        if (!loaded.ok())
            return fail(loaded);
        Memo1.load(loaded.data);
        const QString station = m_computerName();
        // The board could never form a path from such a name.
        if (!isComputerName(station))
            return fail(QStringLiteral("Not a usable computer name: \"%1\"").arg(station));
        Memo1.add(station);
        if (lock.stillHeld())
            break;
        if (attempt == maxLockAttempts)
            return fail(QStringLiteral("The registry lock was taken over as stale"));
    }
    const IoResult saved = m_share.write(serverRegistryPath(serverName), Memo1.bytes());
    if (!saved.ok())
        return fail(saved);
    m_extended = registryPath;
    return true;
}

bool StationRegistrar::fail(QString why, bool denied)
{
    m_error = std::move(why);
    m_denied = denied;
    return false;
}

} // namespace quendrix::picker
