#include "StationQueue.h"

#include "Share.h"
#include "StageTimes.h"

#include <QDebug>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quendrix {

namespace {
using Steady = std::chrono::steady_clock;

// A job that threw: its reason for the caller, and for the log, since the
// caller may show only that the station failed.
IoResult thrown(const QString& reason)
{
    qWarning().noquote() << "station queue: a request stopped on" << reason;
    return IoResult::failure(reason);
}

int msUntil(SteadyTime t)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Steady::now()).count();
    return int(std::max<long long>(0, left));
}
} // namespace

struct StationQueue::State {
    struct Item {
        quint64 id;
        Job job;
        QString replaceKey;
        SteadyTime waitDeadline;
        bool mustWrite;
        SteadyTime submittedAt; // for the stage times
    };

    std::shared_ptr<Share> share;
    std::chrono::milliseconds bound{0};
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> items;
    QObject* receiver = nullptr; // guarded by mutex; null once the queue is gone
    bool stopping = false;
    quint64 runningId = 0; // the request the thread runs, 0 when idle

    // Under mutex: hands an answer to the owner's thread, if the owner is
    // still there. overran: the job ran until its deadline or past it.
    void post(quint64 id, const IoResult& result, bool overran = false, stages::Marks marks = {})
    {
        if (!receiver)
            return;
        auto* self = static_cast<StationQueue*>(receiver);
        QMetaObject::invokeMethod(
            self,
            [self, id, result, overran, marks = std::move(marks)]() mutable {
                self->finished(id, result, overran, std::move(marks));
            },
            Qt::QueuedConnection);
    }
    // Under mutex: tells the owner's thread when a request started, for its bound.
    void postStarted(quint64 id, SteadyTime since)
    {
        if (!receiver)
            return;
        auto* self = static_cast<StationQueue*>(receiver);
        QMetaObject::invokeMethod(
            self, [self, id, since] { self->started(id, since); }, Qt::QueuedConnection);
    }
};

StationQueue::StationQueue(std::shared_ptr<Share> share, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_timeoutMs(timeoutMs)
{
    m_state->share = std::move(share);
    m_state->bound = std::chrono::milliseconds(timeoutMs);
    m_state->receiver = this;
    // The thread owns a reference to the state, so it may outlive this object
    // when it is stuck in a call that never returns.
    m_thread = std::thread([state = m_state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->stopping || !state->items.empty(); });
            if (state->stopping)
                return;
            State::Item item = std::move(state->items.front());
            state->items.pop_front();
            const SteadyTime start = Steady::now();
            // Its wait bound passed while the owner's thread was busy: it is
            // withdrawn here, so it can never run late.
            if (start >= item.waitDeadline) {
                state->post(item.id, IoResult::failure(noAnswerText()));
                continue;
            }
            state->runningId = item.id;
            state->postStarted(item.id, start);
            lock.unlock();
            stages::mark("submitted", item.submittedAt);
            stages::mark("started", start);
            IoResult result;
            const SteadyTime deadline = start + state->bound;
            try {
                ScopedJobDeadline bound(deadline);
                stages::mark("deadline set");
                result = item.job(*state->share);
            } catch (const std::exception& e) {
                result = thrown(QString::fromLocal8Bit(e.what()));
            } catch (...) {
                // Anything else thrown would end the whole program on this thread.
                result = thrown(QStringLiteral("an error of an unknown kind"));
            }
            const bool overran = Steady::now() >= deadline;
            stages::mark("job done");
            stages::Marks marks = stages::take();
            lock.lock();
            state->runningId = 0;
            state->post(item.id, result, overran, std::move(marks));
        }
    });
}

StationQueue::~StationQueue()
{
    bool stuck = false;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->receiver = nullptr;
        m_state->stopping = true;
        m_state->items.clear();
        m_state->wake.notify_all();
        stuck = m_state->runningId != 0 && !m_state->share->endsCallsAtDeadline();
    }
    // Joined whenever it will end, so the share is let go here, on the
    // owner's thread, before the program ends: a share with something to
    // clean up (the SMB client's temporary folder) does so. Only a call that
    // may never return (a hung local mount) leaves its thread behind.
    if (stuck)
        m_thread.detach();
    else
        m_thread.join();
}

void StationQueue::submit(Job job, Done done, const QString& replaceKey)
{
    submit(Request{std::move(job), std::move(done), replaceKey, {}, false});
}

void StationQueue::submit(Request request)
{
    const quint64 id = m_nextId++;
    Done replaced;
    SteadyTime waitDeadline = Steady::now() + std::chrono::milliseconds(waitBoundMs());
    {
        std::lock_guard lock(m_state->mutex);
        auto& items = m_state->items;
        if (!request.replaceKey.isEmpty() && !items.empty() &&
            items.back().replaceKey == request.replaceKey) {
            // The newer values take the older request's place and its wait
            // bound: a tick replaced every second must not wait for ever.
            waitDeadline = items.back().waitDeadline;
            auto it = m_entries.find(items.back().id);
            if (it != m_entries.end()) {
                replaced = std::move(it->second.done);
                m_entries.erase(it);
            }
            items.pop_back();
        }
        items.push_back({id, std::move(request.job), request.replaceKey, waitDeadline,
                         request.mustWrite, Steady::now()});
        m_state->wake.notify_one();
    }
    m_entries.emplace(
        id, Entry{std::move(request.done), std::move(request.late), request.mustWrite, false, false,
                  request.replaceKey.isEmpty() ? QStringLiteral("job") : request.replaceKey});
    QTimer::singleShot(msUntil(waitDeadline), Qt::PreciseTimer, this,
                       [this, id] { waitBoundPassed(id); });
    if (replaced) {
        IoResult superseded;
        superseded.status = IoResult::Status::Superseded;
        replaced(superseded);
    }
}

void StationQueue::waitBoundPassed(quint64 id)
{
    {
        std::lock_guard lock(m_state->mutex);
        auto& items = m_state->items;
        const auto it =
            std::find_if(items.begin(), items.end(), [id](const auto& i) { return i.id == id; });
        if (it == items.end())
            return; // started (its own bound runs), answered or dropped
        items.erase(it);
    }
    finished(id, IoResult::failure(noAnswerText()));
}

void StationQueue::started(quint64 id, SteadyTime since)
{
    if (!m_entries.count(id))
        return;
    const SteadyTime runDeadline = since + std::chrono::milliseconds(m_timeoutMs);
    QTimer::singleShot(msUntil(runDeadline), Qt::PreciseTimer, this,
                       [this, id] { runBoundPassed(id); });
}

void StationQueue::runBoundPassed(quint64 id)
{
    {
        std::lock_guard lock(m_state->mutex);
        if (m_state->runningId != id)
            return; // its answer is already on its way
    }
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return;
    Entry& entry = it->second;
    // A backend that ends its calls at the deadline answers by itself, once
    // nothing of the job runs any more; say nothing before that.
    if (!m_state->share->endsCallsAtDeadline() && !entry.reportedUnknown) {
        entry.reportedUnknown = true;
        Done done = std::move(entry.done);
        tellOverran(entry);
        if (done)
            done(IoResult::unknownOutcome(noAnswerText()));
        return;
    }
    tellOverran(entry);
}

void StationQueue::finished(quint64 id, const IoResult& result, bool overran, stages::Marks marks)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return; // superseded, dropped, or its queue is going
    Entry entry = std::move(it->second);
    m_entries.erase(it);
    if (!marks.empty()) {
        marks.push_back({"answered", Steady::now()});
        stages::report(entry.kind.toStdString(), std::move(marks));
    }
    if (overran || result.unknown())
        tellOverran(entry);
    if (entry.reportedUnknown) {
        if (entry.late)
            entry.late(result);
        return;
    }
    if (entry.done)
        entry.done(result);
}

void StationQueue::tellOverran(Entry& entry)
{
    if (entry.overranTold)
        return;
    entry.overranTold = true;
    emit overran();
}

int StationQueue::pending() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(),
                             [](const auto& e) { return !e.second.reportedUnknown; }));
}

int StationQueue::mustWritePending() const
{
    return int(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) {
        return e.second.mustWrite && !e.second.reportedUnknown;
    }));
}

void StationQueue::dropWaitingUnlessMustWrite()
{
    std::lock_guard lock(m_state->mutex);
    auto& items = m_state->items;
    for (auto it = items.begin(); it != items.end();) {
        if (it->mustWrite) {
            ++it;
            continue;
        }
        m_entries.erase(it->id);
        it = items.erase(it);
    }
}

} // namespace quendrix
