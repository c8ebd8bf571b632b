#pragma once

#include "IoResult.h"
#include "StageTimes.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace quendrix {

class Share;

// The I/O of one station: a worker thread that runs the requests strictly in
// the order given. Results come back on the thread that owns this object,
// through the done callback, and tell the truth about what happened:
//  - Ok: done;
//  - Failed: certainly not applied (refused, or withdrawn because it had not
//    started within its wait bound; it never runs later);
//  - Unknown: it was running when its bound passed. On a backend that ends
//    its calls at the deadline (SMB: the worker is killed) the answer comes
//    only once the call has stopped; on one that cannot (a thread in a hung
//    local mount) it comes at the bound, and the request's real end is told
//    later through its late callback.
// A station that never answers holds up only this queue.
class StationQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<IoResult(Share&)>;
    using Done = std::function<void(const IoResult&)>;

    struct Request {
        Job job;
        Done done;
        // If not empty and the newest waiting (not yet started) request has
        // the same key, that request gives way: its done gets Superseded and
        // this one takes its place, and its wait bound, in the queue.
        QString replaceKey;
        // The real end of a request that was already reported Unknown.
        Done late;
        // An end, a time stop or an order: written before the program ends.
        bool mustWrite = false;
    };

    // timeoutMs bounds each job from the moment it starts; a request waits
    // at most waitBoundMs() in the queue before it starts.
    StationQueue(std::shared_ptr<Share> share, int timeoutMs, QObject* parent = nullptr);
    ~StationQueue() override;

    void submit(Request request);
    void submit(Job job, Done done, const QString& replaceKey = {});

    // Requests whose done has not been called yet.
    int pending() const;
    // Ends, stops and orders whose done has not been called yet.
    int mustWritePending() const;
    // At the program's end: forgets every waiting request that need not be
    // written (ticks, probes, openings); their done is never called.
    void dropWaitingUnlessMustWrite();

    int timeoutMs() const { return m_timeoutMs; }
    int waitBoundMs() const { return 2 * m_timeoutMs; }

signals:
    // A request was still running when its bound passed (whatever its
    // outcome): the station hangs.
    void overran();

private:
    struct State;
    struct Entry {
        Done done;
        Done late;
        bool mustWrite = false;
        bool reportedUnknown = false;
        bool overranTold = false;
        QString kind; // its replace key, or "job": for the stage times
    };
    void waitBoundPassed(quint64 id);
    void started(quint64 id, std::chrono::steady_clock::time_point since);
    void runBoundPassed(quint64 id);
    void finished(quint64 id, const IoResult& result, bool overran = false,
                  stages::Marks marks = {});
    void tellOverran(Entry& entry);

    std::shared_ptr<State> m_state;
    std::thread m_thread;
    int m_timeoutMs;
    std::map<quint64, Entry> m_entries;
    quint64 m_nextId = 1;
};

} // namespace quendrix
