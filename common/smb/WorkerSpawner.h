#pragma once

#include "SmbFrames.h"

#include <QString>
#include <chrono>
#include <mutex>
#include <optional>
#include <sys/types.h>

namespace quendrix {

// Starts the program (the SMB worker) with fd as its stdin and stdout, HOME
// set to homeDir and the rest of the environment passed on: the pid, or
// nullopt and why.
std::optional<pid_t> spawnProgram(const QString& program, const QString& homeDir, int fd,
                                  const char* argument, QString& detail);

// Reaps pid, a child of ours already killed, waiting at most bound; one the
// kernel still holds then is reaped in the background.
void reapWithin(pid_t pid, std::chrono::milliseconds bound);

// One quendrix-smb-worker started with --spawner, which has loaded the SMB
// libraries once and forks a new worker for each station: a worker then
// starts in about a millisecond instead of loading some hundred libraries
// again (tens of milliseconds each, all at once when the board is shown).
// Its workers are its children, so it ends them for us: each comes with a
// pidfd to signal and watch it by, and is reaped here once it has ended.
// Thread-safe; started on first use, and ends when this object goes.
class WorkerSpawner {
public:
    WorkerSpawner(QString program, QString homeDir);
    ~WorkerSpawner();
    WorkerSpawner(const WorkerSpawner&) = delete;
    WorkerSpawner& operator=(const WorkerSpawner&) = delete;

    struct Child {
        pid_t pid = -1;
        int pidfd = -1; // the caller's to close
    };
    // A new worker whose stdin and stdout are fd, by deadline; nullopt and
    // why when the spawner cannot make one (the caller then starts one itself).
    std::optional<Child> spawn(int fd, smbframes::Clock::time_point deadline, QString& detail);
    // Has the spawner reap the child, ended or killed: at once, or whenever
    // it leaves; the answer never waits for it.
    void reap(pid_t pid);

private:
    bool ensureRunning(smbframes::Clock::time_point deadline, QString& detail);
    // Under m_mutex: one request and its answer (with a descriptor passed
    // along either way), by deadline.
    bool exchange(char op, pid_t pid, int sendFd, int& reply, int* receivedFd,
                  smbframes::Clock::time_point deadline);
    void stop();

    QString m_program;
    QString m_homeDir;
    std::mutex m_mutex;
    pid_t m_pid = -1;
    int m_control = -1;
};

} // namespace quendrix
