#pragma once

#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace quendrix::setup {

// An open file or folder, closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Closes now, for a caller that must know the close went well.
    bool close() { return ::close(std::exchange(m_fd, -1)) == 0; }

private:
    int m_fd;
};

inline QString symbolicLinkText(const QString& path)
{
    return QStringLiteral("\"%1\" is a symbolic link; the share follows none, and it is left "
                          "as it is")
        .arg(path);
}

// "what "path": the reason", the reason taken from errno.
inline QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3")
        .arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace quendrix::setup
