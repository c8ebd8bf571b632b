#pragma once

// What every fuzz entry point shares: a check that stops the run with the
// broken property named, and a reader that cuts one input into parts.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The fuzzer and the replay both see an abort as a found fault.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace quendrix::fuzz {

// Takes small numbers from the front and byte strings cut at a separator, so
// the seed files stay readable text.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_bytes(reinterpret_cast<const char*>(data), qsizetype(size))
    {
    }

    bool atEnd() const { return m_at >= m_bytes.size(); }
    // One byte as a number (0 once the input is used up).
    std::uint8_t byte() { return atEnd() ? 0 : static_cast<std::uint8_t>(m_bytes.at(m_at++)); }
    // count bytes as one number, the first the highest (read in order, so the
    // replay build takes an input the same way as the fuzzer's).
    std::uint64_t number(int count)
    {
        std::uint64_t v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | byte();
        return v;
    }
    // The bytes up to the next separator (or the end), the separator dropped.
    QByteArray part(char separator = '\x1f')
    {
        if (atEnd())
            return {};
        qsizetype end = m_bytes.indexOf(separator, m_at);
        if (end < 0)
            end = m_bytes.size();
        const QByteArray out = m_bytes.mid(m_at, end - m_at);
        m_at = end + 1;
        return out;
    }
    QByteArray rest()
    {
        const QByteArray out = atEnd() ? QByteArray() : m_bytes.mid(m_at);
        m_at = m_bytes.size();
        return out;
    }
    const QByteArray& all() const { return m_bytes; }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// A folder of this process for the files the inputs need, removed at exit: on
// a memory file system where there is one, so a save's flush costs nothing.
class ScratchFolder {
public:
    explicit ScratchFolder(const char* name)
    {
        const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                       : QDir::tempPath();
        m_path = QStringLiteral("%1/quendrix-fuzz-%2-%3")
                     .arg(base, QString::fromLatin1(name))
                     .arg(::getpid());
        QDir().mkpath(m_path);
    }
    ~ScratchFolder() { QDir(m_path).removeRecursively(); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const QString& path() const { return m_path; }
    QString filePath(const QString& name) const { return m_path + QLatin1Char('/') + name; }

private:
    QString m_path;
};

} // namespace quendrix::fuzz
