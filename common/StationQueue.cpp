#include "StationQueue.h"

#include "Share.h"

#include <QPointer>
#include <QTimer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace quendrix {

struct StationQueue::State {
    struct Item {
        quint64 id;
        Job job;
        QString replaceKey;
    };

    std::shared_ptr<Share> share;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Item> items;
    QObject* receiver = nullptr; // guarded by mutex; null once the queue is gone
    bool stopping = false;
    bool busy = false;
};

StationQueue::StationQueue(std::shared_ptr<Share> share, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_timeoutMs(timeoutMs)
{
    m_state->share = std::move(share);
    m_state->receiver = this;
    // The thread owns a reference to the state, so it may outlive this object
    // when it is stuck in a call that never returns.
    std::thread([state = m_state] {
        std::unique_lock lock(state->mutex);
        for (;;) {
            state->wake.wait(lock, [&] { return state->stopping || !state->items.empty(); });
            if (state->stopping)
                return;
            State::Item item = std::move(state->items.front());
            state->items.pop_front();
            state->busy = true;
            lock.unlock();
            IoResult result;
            try {
                result = item.job(*state->share);
            } catch (const std::exception& e) {
                result = IoResult::failure(QString::fromLocal8Bit(e.what()));
            }
            lock.lock();
            state->busy = false;
            if (state->receiver) {
                auto* self = static_cast<StationQueue*>(state->receiver);
                QMetaObject::invokeMethod(
                    self, [self, id = item.id, result] { self->deliver(id, result); },
                    Qt::QueuedConnection);
            }
        }
    }).detach();
}

StationQueue::~StationQueue()
{
    std::lock_guard lock(m_state->mutex);
    m_state->receiver = nullptr;
    m_state->stopping = true;
    m_state->items.clear();
    m_state->wake.notify_all();
}

void StationQueue::submit(Job job, Done done, const QString& replaceKey)
{
    const quint64 id = m_nextId++;
    Done replaced;
    {
        std::lock_guard lock(m_state->mutex);
        auto& items = m_state->items;
        if (!replaceKey.isEmpty() && !items.empty() && items.back().replaceKey == replaceKey) {
            auto it = m_waiting.find(items.back().id);
            if (it != m_waiting.end()) {
                replaced = std::move(it->second);
                m_waiting.erase(it);
            }
            items.pop_back();
        }
        items.push_back({id, std::move(job), replaceKey});
        m_state->wake.notify_one();
    }
    m_waiting.emplace(id, std::move(done));
    QTimer::singleShot(m_timeoutMs, this, [this, id] {
        IoResult timedOut;
        timedOut.status = IoResult::Status::TimedOut;
        timedOut.error = QStringLiteral("The station did not answer in time");
        deliver(id, timedOut);
    });
    if (replaced) {
        IoResult superseded;
        superseded.status = IoResult::Status::Superseded;
        replaced(superseded);
    }
}

void StationQueue::deliver(quint64 id, const IoResult& result)
{
    auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return; // already timed out, or answered
    Done done = std::move(it->second);
    m_waiting.erase(it);
    if (done)
        done(result);
}

int StationQueue::pending() const
{
    return int(m_waiting.size());
}

} // namespace quendrix
