/*
 * Puts a gate in front of another Share: each read, write and replaceTail passes wait() before it
 * is handed on. wait() takes the station's name from the path and sleeps while that name is in
 * m_blocked, which block() and release() change under m_mutex. The lock is dropped before the
 * wrapped share is called, so a slow call there holds up no other.
 */
#pragma once

#include "Share.h"

#include <QSet>
#include <condition_variable>
#include <mutex>

namespace quendrix::test {

// A share whose named stations never answer until release(): stands in for a
// station that accepts a connection and then says nothing. Other stations go
// to the wrapped share.
class BlockingShare : public Share {
public:
    explicit BlockingShare(std::shared_ptr<Share> inner)
        : m_inner(std::move(inner))
    {
    }
    ~BlockingShare() override { release(); }

    void block(const QString& stationName)
    {
        std::lock_guard lock(m_mutex);
        m_blocked.insert(stationName);
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_blocked.clear();
        m_wake.notify_all();
    }
    int callsWaiting() const
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

    IoResult read(const QString& path) override
    {
        wait(path);
        return m_inner->read(path);
    }
    IoResult write(const QString& path, const QByteArray& bytes) override
    {
        wait(path);
        return m_inner->write(path, bytes);
    }
    IoResult replaceTail(const QString& path, const QByteArray& head, const QByteArray& tail,
                         bool* headChanged = nullptr) override
    {
        wait(path);
        return m_inner->replaceTail(path, head, tail, headChanged);
    }

private:
    void wait(const QString& path)
    {
        // From \\PC7\c\x, mid(2) drops the two leading backslashes and section() keeps PC7. The
        // match with block()'s name is case-sensitive.
        const QString station = path.mid(2).section(QLatin1Char('\\'), 0, 0);
        std::unique_lock lock(m_mutex);
        // A call that is not blocked goes up and down under one lock, so callsWaiting() does not
        // see it.
        ++m_waiting;
        m_wake.wait(lock, [&] { return !m_blocked.contains(station); });
        --m_waiting;
    }

    std::shared_ptr<Share> m_inner;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QSet<QString> m_blocked;
    int m_waiting = 0;
};

} // namespace quendrix::test
