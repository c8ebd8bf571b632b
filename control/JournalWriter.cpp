/*
 * Passes journal snapshots from the caller's thread to a saving thread through one place,
 * m_pending, guarded by m_mutex. submit() fills or overwrites it and wakes run(), which takes it
 * out, saves it and leaves the outcome in m_last. flush() and the destructor wait for that work to
 * drain.
 */
#include "JournalWriter.h"

#include "LocalFiles.h"

namespace quendrix {

// m_thread is declared last, so the other members exist before run() uses them.
JournalWriter::JournalWriter(QString localPath, QString windowsPath, JournalSaveObserver observer)
    : m_localPath(std::move(localPath))
    , m_windowsPath(std::move(windowsPath))
    , m_observer(std::move(observer))
    , m_thread([this] { run(); })
{
}

JournalWriter::~JournalWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void JournalWriter::submit(QByteArray bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // A snapshot replacing a waiting one keeps the earlier time, as it carries that older
        // change too.
        if (!m_pending)
            m_pendingSince = std::chrono::steady_clock::now();
        m_pending = std::move(bytes);
    }
    m_wake.notify_all();
}

void JournalWriter::flush()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_pending && !m_busy; });
}

std::optional<IoResult> JournalWriter::lastResult() const
{
    std::lock_guard lock(m_mutex);
    return m_last;
}

void JournalWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_stop; });
        if (!m_pending)
            return; // stopping with nothing left to save
        const QByteArray bytes = std::move(*m_pending);
        m_pending.reset();
        m_busy = true;
        JournalSaveTimes times{m_pendingSince, {}, {}, false};
        // Saving without the lock keeps submit() from waiting for the disk; m_busy tells flush()
        // that a save is under way although m_pending is empty.
        lock.unlock();
        times.started = std::chrono::steady_clock::now();
        IoResult result = saveLocalFile(m_localPath, m_windowsPath, bytes);
        if (m_observer) {
            times.finished = std::chrono::steady_clock::now();
            times.ok = result.ok();
            m_observer(times);
        }
        lock.lock();
        m_last = std::move(result);
        m_busy = false;
        if (!m_pending)
            m_idle.notify_all();
    }
}

} // namespace quendrix
