#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <memory>
#include <sys/types.h>

namespace quendrix::station {

// A listening Unix socket that keeps listening whatever happens to one
// accept. QLocalServer closes itself, and removes its socket file, on the
// first failed accept (a process out of file descriptors): every later
// connection would then be refused for good. Here a failed accept waits a
// moment and tries again; the socket stays where it is.
class UnixListener : public QObject {
    Q_OBJECT
public:
    static constexpr int retryMs = 100;

    explicit UnixListener(QObject* parent = nullptr);
    ~UnixListener() override;

    // Listens at path (a socket left there by a previous run is replaced),
    // the file given mode. The error text, or empty.
    QString listen(const QString& path, mode_t mode);

signals:
    // A new connection: its descriptor, now the receiver's to close, and the
    // peer's account and process as the kernel tells them.
    void accepted(int fd, uid_t uid, pid_t pid);
    void acceptFailed(const QString& error);

private:
    void acceptAll();

    int m_fd = -1;
    QString m_path;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_retry;
};

} // namespace quendrix::station
