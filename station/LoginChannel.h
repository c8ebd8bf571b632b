#pragma once

#include "UnixListener.h"

#include <QHash>
#include <QObject>
#include <functional>
#include <sys/types.h>

class QLocalSocket;

namespace quendrix::station {

// The service's end of the PAM module's questions: a Unix socket only its
// own account may open (mode 0600), and of whoever reaches it only root (the
// display manager, login, su and cron, where the module runs) is answered:
// the kernel says who connected (SO_PEERCRED). One question a connection:
// "account" is answered "open" or "locked"; "mode" "card" or "timed" (the
// counter's working); "card NUMBER" with the card door's answer, which may
// take until cardTimeoutMs. A peer that is not root, sends too much, or
// says nothing in time is dropped unanswered, which the module takes as a
// refusal.
class LoginChannel : public QObject {
    Q_OBJECT
public:
    // A module waits a few seconds; more at once than this is not a login.
    static constexpr int maxConnections = 16;
    static constexpr int maxQuestion = 256;
    static constexpr int questionTimeoutMs = 5000;

    static constexpr int cardTimeoutMs = 20000;

    using IsOpen = std::function<bool()>;
    using Reply = std::function<void(const QByteArray& line)>;
    struct Cards {
        std::function<bool()> working;
        std::function<void(const QByteArray& number, Reply reply)> ask;
    };

    LoginChannel(QString socketPath, uid_t allowedUid, IsOpen isOpen, QObject* parent = nullptr);
    ~LoginChannel() override;

    // Listens, in place of a socket a previous run left. The error text, or empty.
    QString listen();
    QString path() const { return m_path; }
    // Without it, "mode" says timed and "card" is refused.
    void setCards(Cards cards) { m_cards = std::move(cards); }
    int connections() const { return int(m_sockets.size()); }

signals:
    void logLine(const QString& line);

private:
    void accept(int fd, uid_t uid);
    void answer(QLocalSocket* socket);
    void drop(QLocalSocket* socket);

    QString m_path;
    uid_t m_allowed;
    IsOpen m_isOpen;
    Cards m_cards;
    UnixListener m_listener;
    QHash<QLocalSocket*, bool> m_sockets;
};

} // namespace quendrix::station
