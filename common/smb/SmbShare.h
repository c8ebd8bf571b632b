#pragma once

#include "Share.h"
#include "SmbCredentials.h"
#include "SmbWorkerProcess.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace quendrix {

// "\\NAME\SHARE\X" reached as smb://NAME/SHARE/X through libsmbclient, without
// mounts. Each computer gets its own worker process (libsmbclient is not safe
// with several contexts in one process) holding one connection that is
// reused; a call that overruns the time-out kills that worker, so a station
// that stops answering costs its own queue one time-out and nobody else anything.
class SmbShare : public Share {
public:
    struct Options {
        QString workerProgram = defaultWorkerProgram();
        SmbCredentials credentials; // empty user: guest
        int timeoutMs = 2000;       // per request
        int connectCheckMs = 300;   // quick TCP check before (re)connecting
    };

    explicit SmbShare(Options options);
    ~SmbShare() override;

    IoResult read(const QString& uncPath) override;
    IoResult write(const QString& uncPath, const QByteArray& bytes) override;
    // One request to the station's worker: it reads, changes and writes the
    // lines in one open of the file.
    IoResult putLines(const QString& uncPath, const QList<LinePut>& puts) override;
    // Browsing the network needs NetBIOS broadcasts and SMB1, which modern
    // networks no longer offer: nothing can be found honestly, so nothing is listed.
    QStringList listComputers() override { return {}; }

    // One request to the station (create only if new), so of several
    // computers racing for a lock file exactly one wins.
    IoResult createExclusive(const QString& uncPath, const QByteArray& bytes,
                             bool* taken = nullptr) override;
    IoResult remove(const QString& uncPath) override;
    // After a write that ended unknown, the station's server may still apply
    // what the killed worker had sent: the worker asks the station for the
    // file that write went to, opened so that nobody else may write it,
    // until that is granted (the killed worker's open is gone, and with it
    // anything it could still write) or the bound passes.
    IoResult settleEarlierWrites(const QString& uncPath) override;
    // A call that overruns its time kills its worker before it returns.
    bool endsCallsAtDeadline() const override { return true; }
    // Gives each listed computer a worker of its own (a spare started ahead
    // if there is one) and ends every spare left over; spares still being
    // started go to a listed computer that has none, or are ended.
    void stationsListed(const QStringList& computers) override;
    // Reads the computer's connection marker, as a probe does, through its
    // worker, and drops what it read: the worker keeps the connection.
    void connectAhead(const QString& computer) override;
    // One request to the station, which renames on its side.
    IoResult rename(const QString& uncPath, const QString& newUncPath) override;

    // Starts count workers in the background before they are needed, so the
    // first call to as many stations pays for its connection only (a worker
    // is bound to a station by its first call, or by stationsListed).
    // Its thread is named "smb-prestart" while it runs.
    void prestart(int count);

    // smb://NAME/SHARE/X with every byte outside the plain URL set escaped;
    // empty when uncPath does not name a file below a share.
    static QString toUrl(const QString& uncPath);
    // $QUENDRIX_SMB_WORKER, else beside this program, else where the build put
    // it, else on the PATH.
    static QString defaultWorkerProgram();

private:
    struct Station;
    Station& station(const QString& computer) const;
    // Under m_mutex: hands worker to a listed computer that has none. False
    // when every listed computer has one (or is busy, which means it has).
    bool bindToListed(std::unique_ptr<SmbWorkerProcess>& worker);
    IoResult run(const QString& uncPath, const std::string& op, const QByteArray& bytes,
                 bool forWriting, int* error = nullptr);
    // The request {op, url, args...} to the station's worker.
    IoResult call(const QString& uncPath, const std::string& op, smbframes::Fields args,
                  bool forWriting, int* error = nullptr);
    // Under the station's lock: a spare worker, or a new one, when it has none.
    void giveWorker(Station& s);
    // What the worker's answer means for the request (a line update when
    // updates); pastDeadline: the call's bound had passed when it came.
    IoResult outcome(const QString& uncPath, const SmbWorkerProcess::Answer& answer, bool updates,
                     bool forWriting, bool pastDeadline, int* error) const;

    SmbWorkerProcess::Config workerConfig() const;

    Options m_options;
    QString m_home;      // the workers' private client folder; empty when it could not be made
    QString m_homeError; // and why
    // Forks the workers (their libraries loaded once); shared with each of them.
    std::shared_ptr<WorkerSpawner> m_spawner;
    mutable std::mutex m_mutex;
    mutable std::map<QString, std::unique_ptr<Station>> m_stations;
    std::vector<std::unique_ptr<SmbWorkerProcess>> m_spares; // guarded by m_mutex
    std::optional<QSet<QString>> m_listed;                   // guarded by m_mutex
    std::atomic<bool> m_stopping{false};
    std::thread m_prestarter;
};

} // namespace quendrix
