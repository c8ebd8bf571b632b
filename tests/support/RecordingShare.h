#pragma once

#include "LineBuffer.h"
#include "Share.h"

#include <QList>
#include <QStringList>
#include <mutex>

namespace quendrix::test {

// Passes every access on and keeps what was asked: every path touched, and
// every file saved, in order. Lets a test tell that no path was formed, or
// what a station received.
class RecordingShare : public Share {
public:
    explicit RecordingShare(std::shared_ptr<Share> inner)
        : m_inner(std::move(inner))
    {
    }
    IoResult read(const QString& path) override
    {
        note(path);
        return m_inner->read(path);
    }
    IoResult write(const QString& path, const QByteArray& bytes) override
    {
        note(path);
        IoResult r = m_inner->write(path, bytes);
        if (r.ok())
            noteSaved(path, bytes);
        return r;
    }
    // A line update's write: the file is then head and tail.
    IoResult replaceTail(const QString& path, const QByteArray& head, const QByteArray& tail,
                         bool* headChanged = nullptr) override
    {
        note(path);
        IoResult r = m_inner->replaceTail(path, head, tail, headChanged);
        if (r.ok())
            noteSaved(path, head + tail);
        return r;
    }
    QStringList paths() const
    {
        std::lock_guard lock(m_mutex);
        return m_paths;
    }
    // Lines of every file saved for station, oldest first.
    QList<QStringList> saved(const QString& station) const
    {
        std::lock_guard lock(m_mutex);
        QList<QStringList> out;
        for (const auto& [name, bytes] : m_saved)
            if (name == station)
                out.append(LineBuffer(bytes).lines());
        return out;
    }

private:
    void note(const QString& path)
    {
        std::lock_guard lock(m_mutex);
        m_paths << path;
    }
    void noteSaved(const QString& path, const QByteArray& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_saved.append({path.mid(2).section(QLatin1Char('\\'), 0, 0), bytes});
    }

    std::shared_ptr<Share> m_inner;
    mutable std::mutex m_mutex;
    QStringList m_paths;
    QList<std::pair<QString, QByteArray>> m_saved;
};

} // namespace quendrix::test
