#pragma once

#include "SmbCredentials.h"
#include "SmbFrames.h"

#include <QString>
#include <memory>
#include <sys/types.h>

namespace quendrix {

class WorkerSpawner;

// One station's quendrix-smb-worker process and its pipe. Started on first
// use, started again after it died, killed when a call overruns its time:
// a frozen station then costs one time-out, never a stuck thread.
// Not thread-safe: its owner calls it from one thread at a time.
class SmbWorkerProcess {
public:
    struct Config {
        QString program; // the worker executable
        QString homeDir; // private folder with .smb/smb.conf and the client's state
        SmbCredentials credentials;
        int timeoutMs = 2000;
        int connectCheckMs = 300;
    };

    struct Answer {
        enum class Kind {
            Done,     // the worker answered
            NotSent,  // the request never reached a worker: nothing was done
            TimedOut, // sent, no answer by the deadline: the worker was killed
            Lost,     // sent, and the worker died before it answered
        };
        Kind kind = Kind::NotSent;
        int error = 0; // errno or a smbframes::err* code when Done
        std::string data;
        QString detail; // why there is no answer, when NotSent or Lost
        // The worker said it was starting to write (smbframes::writingNotice),
        // whatever came after. Without it, a request that writes wrote nothing.
        bool writeBegun = false;
    };

    // spawner: forks the worker when given; otherwise it is started as a program.
    explicit SmbWorkerProcess(Config config, std::shared_ptr<WorkerSpawner> spawner = nullptr);
    ~SmbWorkerProcess();
    SmbWorkerProcess(const SmbWorkerProcess&) = delete;
    SmbWorkerProcess& operator=(const SmbWorkerProcess&) = delete;

    // Everything, a start of the worker included, is over by deadline; a
    // worker still busy then is killed and waited for before this returns.
    Answer call(const smbframes::Fields& request, smbframes::Clock::time_point deadline);
    // Starts the process now (a call would start it anyway); false and why if it cannot.
    bool start(QString& detail);
    pid_t pid() const { return m_pid; }
    // Kills the process (if any) and waits for it.
    void stop();

private:
    // Kills the process and waits until it is gone; its pipe stays open.
    void end();
    // The process ended by itself (its pipe may still hold what it sent).
    bool ended();
    bool ensureRunning(smbframes::Clock::time_point deadline, QString& detail);
    // Reads one frame, taking any writing notice before it into answer.
    smbframes::IoOutcome readAnswer(smbframes::Fields& reply, smbframes::Clock::time_point deadline,
                                    Answer& answer);

    Config m_config;
    std::shared_ptr<WorkerSpawner> m_spawner;
    pid_t m_pid = -1;
    int m_pidfd = -1; // when the spawner made it
    int m_fd = -1;
};

} // namespace quendrix
