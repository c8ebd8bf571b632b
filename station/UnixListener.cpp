/*
 * Accepts connections on a Unix stream socket and passes each on with the peer's uid and pid.
 * After listen succeeds, the notifier calls acceptAll, which empties the backlog until accept4
 * would block. On any error that is not passing, the notifier is switched off and the retry timer
 * turns it on again. The descriptor and path are stored only on success, so the destructor unlinks
 * only a path this object listened at.
 */
#include "UnixListener.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quendrix::station {

UnixListener::UnixListener(QObject* parent)
    : QObject(parent)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    // The timer is started only in acceptAll, which runs only once listen has made the notifier,
    // so the pointer is set here.
    connect(&m_retry, &QTimer::timeout, this, [this] {
        m_notifier->setEnabled(true);
        acceptAll();
    });
}

UnixListener::~UnixListener()
{
    // The notifier goes first, so it never watches a closed descriptor.
    m_notifier.reset();
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
}

QString UnixListener::listen(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Counts encoded bytes, not characters, and leaves room for the ending zero: with Linux's
    // 108-byte sun_path, 107 bytes fit.
    if (name.size() >= qsizetype(sizeof addr.sun_path))
        return QStringLiteral("cannot listen at %1: the path is too long").arg(path);
    std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QStringLiteral("cannot listen at %1: %2")
            .arg(path, QString::fromLocal8Bit(strerror(errno)));
    ::unlink(name.constData());
    // The mode is the file's from the start: no moment where it is more open.
    const mode_t old = ::umask(0777 & ~mode);
    // Mode 0660 gives umask 0117, and the file is made as 0660. The umask is the whole process's,
    // so it is put back right after.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, SOMAXCONN) != 0) {
        // Taken before close, which may change errno.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        ::close(fd);
        return QStringLiteral("cannot listen at %1: %2").arg(path, why);
    }
    m_fd = fd;
    m_path = path;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &UnixListener::acceptAll);
    return {};
}

void UnixListener::acceptAll()
{
    for (;;) {
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return;
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // Out of descriptors or memory: the connection waits in the
            // backlog; try again in a moment instead of spinning.
            emit acceptFailed(QString::fromLocal8Bit(strerror(errno)));
            m_notifier->setEnabled(false);
            m_retry.start();
            return;
        }
        ucred peer{};
        socklen_t size = sizeof peer;
        // A peer whose account cannot be told is dropped, never announced.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
            ::close(fd);
            continue;
        }
        emit accepted(fd, peer.uid, peer.pid);
    }
}

} // namespace quendrix::station
