#pragma once

#include "Share.h"

#include <QHash>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace quendrix::test {

// A share whose calls to a station can be held and let go: a station that
// hangs (until released, or for ever), one that answers each call only after
// a delay, one that wakes up late and then does what it was asked. Other
// stations, and every call once let go, reach the wrapped share.
class HeldShare : public Share {
public:
    enum class Call { Read, Write, Any };

    explicit HeldShare(std::shared_ptr<Share> inner)
        : m_inner(std::move(inner))
    {
    }
    ~HeldShare() override { releaseAll(); }

    // From now on, calls of this kind to station wait until release().
    void hold(const QString& station, Call call = Call::Any)
    {
        std::lock_guard lock(m_mutex);
        m_held[station] = call;
    }
    // Every call to station takes ms longer (0: none).
    void delay(const QString& station, int ms)
    {
        std::lock_guard lock(m_mutex);
        m_delayMs[station] = ms;
    }
    // The waiting calls go on, late, and later calls are no longer held.
    void release(const QString& station)
    {
        std::lock_guard lock(m_mutex);
        m_held.remove(station);
        m_wake.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard lock(m_mutex);
        m_held.clear();
        m_delayMs.clear();
        m_wake.notify_all();
    }
    // The waiting calls end without ever reaching their stations, as the
    // calls of a killed server do; later calls are no longer held.
    void dropWaiting()
    {
        std::lock_guard lock(m_mutex);
        ++m_drops;
        m_held.clear();
        m_wake.notify_all();
    }
    // Calls now waiting for a release.
    int waiting(const QString& station) const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting.value(station);
    }

    IoResult read(const QString& path) override
    {
        if (!pass(path, Call::Read))
            return IoResult::failure(QStringLiteral("dropped"));
        return m_inner->read(path);
    }
    IoResult write(const QString& path, const QByteArray& bytes) override
    {
        if (!pass(path, Call::Write))
            return IoResult::failure(QStringLiteral("dropped"));
        return m_inner->write(path, bytes);
    }
    // The write of a line update (putLines reads, then writes its lines here).
    IoResult replaceTail(const QString& path, const QByteArray& head, const QByteArray& tail,
                         bool* headChanged = nullptr) override
    {
        if (headChanged)
            *headChanged = false;
        if (!pass(path, Call::Write))
            return IoResult::failure(QStringLiteral("dropped"));
        return m_inner->replaceTail(path, head, tail, headChanged);
    }

private:
    // False when the call was dropped while it waited.
    bool pass(const QString& path, Call call)
    {
        const QString station = path.mid(2).section(QLatin1Char('\\'), 0, 0);
        std::unique_lock lock(m_mutex);
        const int ms = m_delayMs.value(station);
        if (ms > 0) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            lock.lock();
        }
        auto held = [&] {
            const auto it = m_held.constFind(station);
            return it != m_held.cend() && (it.value() == Call::Any || it.value() == call);
        };
        if (!held())
            return true;
        const int drops = m_drops;
        ++m_waiting[station];
        m_wake.wait(lock, [&] { return !held(); });
        --m_waiting[station];
        return drops == m_drops;
    }

    std::shared_ptr<Share> m_inner;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QHash<QString, Call> m_held;
    QHash<QString, int> m_delayMs;
    QHash<QString, int> m_waiting;
    int m_drops = 0;
};

} // namespace quendrix::test
