#pragma once

#include "IoResult.h"

#include <QByteArray>
#include <QString>

namespace quendrix {
class Clock;
class Share;
} // namespace quendrix

namespace quendrix::picker {

struct LockTiming {
    // Give up after waiting this long for another station's lock.
    int waitMs = 30000;
    // A lock whose content has not changed for this long belongs to a station
    // that stopped half-way (crash, pulled cable): it is removed.
    int staleMs = 15000;
    // Pause between tries, plus up to as much again at random so that waiting
    // stations do not retry in step.
    int retryMs = 25;
};

// A lock file beside the station registry, so that only one station at a time
// runs its load-add-save and no appended name is overwritten. It needs nothing
// of the share but an exclusive create, a read, a rename and a remove, so it
// works the same on local folders, mounts and SMB.
class RegistryLock {
public:
    RegistryLock(Share& share, QString lockPath, const QString& owner, Clock& clock,
                 LockTiming timing = {});
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    static QString lockPathFor(const QString& registryPath);

    // Waits, within the timing's bound, until the lock is ours (again, after a
    // check found it gone). Not ok: nothing was changed, and the result says
    // why (denied when the server refused the account in use).
    IoResult acquire();
    // True while the lock file still carries our token: nobody has taken it for
    // stale in the meantime. Checked right before the save.
    bool stillHeld();
    // Removes the lock file if it is still ours.
    void release();

    const QByteArray& token() const { return m_token; }

private:
    // Removes the lock file only if it holds content.
    void takeAwayIf(const QByteArray& content);

    Share& m_share;
    QString m_path;
    QByteArray m_token;
    // The lock file's name while this station looks at what it took away.
    QString m_asidePath;
    Clock& m_clock;
    LockTiming m_timing;
    bool m_held = false;
};

} // namespace quendrix::picker
