#pragma once

#include "IoResult.h"

#include <QObject>
#include <functional>
#include <memory>

namespace quendrix {

class Share;

// The I/O of one station: a worker thread that runs the requests strictly in
// the order given, each with a bounded time-out. Results come back on the
// thread that owns this object, through the done callback. A station that
// never answers holds up only this queue.
class StationQueue : public QObject {
    Q_OBJECT
public:
    using Job = std::function<IoResult(Share&)>;
    using Done = std::function<void(const IoResult&)>;

    StationQueue(std::shared_ptr<Share> share, int timeoutMs, QObject* parent = nullptr);
    ~StationQueue() override;

    // Queues job. If replaceKey is not empty and the newest waiting (not yet
    // started) request has the same key, that request is replaced: its done is
    // called with Status::Superseded and this one takes its place in the queue.
    void submit(Job job, Done done, const QString& replaceKey = {});

    // Requests queued or running whose done has not been called yet.
    int pending() const;
    int timeoutMs() const { return m_timeoutMs; }

private:
    struct State;
    void deliver(quint64 id, const IoResult& result);

    std::shared_ptr<State> m_state;
    int m_timeoutMs;
    std::map<quint64, Done> m_waiting;
    quint64 m_nextId = 1;
};

} // namespace quendrix
