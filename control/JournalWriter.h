#pragma once

#include "IoResult.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace quendrix {

// One save, for measurements: the oldest change it carries was handed over at
// since; the save ran from started to finished.
struct JournalSaveTimes {
    std::chrono::steady_clock::time_point since, started, finished;
    bool ok = false;
};
// Called on the writer's thread after each save.
using JournalSaveObserver = std::function<void(const JournalSaveTimes&)>;

// Saves the journal's bytes on a thread of its own: an atomic save with its
// flush to disk takes milliseconds, and the countdowns' thread must not wait
// for it every second for every slot. Only the newest bytes matter: a
// snapshot not yet started gives way to a newer one, which holds it.
class JournalWriter {
public:
    JournalWriter(QString localPath, QString windowsPath, JournalSaveObserver observer = {});
    // Saves what is still waiting, then ends the thread.
    ~JournalWriter();

    void submit(QByteArray bytes);
    // Waits until every snapshot submitted so far is saved (or failed).
    void flush();
    // The outcome of the newest finished save, if any save has finished.
    std::optional<IoResult> lastResult() const;

private:
    void run();

    QString m_localPath;
    QString m_windowsPath;
    JournalSaveObserver m_observer;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::optional<QByteArray> m_pending;
    std::chrono::steady_clock::time_point m_pendingSince;
    std::optional<IoResult> m_last;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace quendrix
