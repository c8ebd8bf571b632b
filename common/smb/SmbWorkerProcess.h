#pragma once

#include "SmbCredentials.h"
#include "SmbFrames.h"

#include <QString>
#include <sys/types.h>

namespace quendrix {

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
        enum class Kind { Done, TimedOut, Lost };
        Kind kind = Kind::Lost;
        int error = 0; // errno or a smbframes::err* code when Done
        std::string data;
        QString detail; // why the worker could not answer, when Lost
    };

    explicit SmbWorkerProcess(Config config);
    ~SmbWorkerProcess();
    SmbWorkerProcess(const SmbWorkerProcess&) = delete;
    SmbWorkerProcess& operator=(const SmbWorkerProcess&) = delete;

    Answer call(const smbframes::Fields& request);
    // Starts the process now (a call would start it anyway); false and why if it cannot.
    bool start(QString& detail) { return ensureRunning(detail); }
    pid_t pid() const { return m_pid; }

private:
    bool ensureRunning(QString& detail);
    void stop();

    Config m_config;
    pid_t m_pid = -1;
    int m_fd = -1;
};

} // namespace quendrix
