#pragma once

// The SMB workers of this test program, found the way an administrator would
// find them: in the process table, and by the connections they hold.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <algorithm>
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace quendrix::test {

namespace workers_detail {

inline QByteArray readProc(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent and state of a process from /proc/PID/stat ("pid (comm) S ppid ...").
inline bool parentAndState(pid_t pid, pid_t& parent, char& state)
{
    const QByteArray stat = readProc(QStringLiteral("/proc/%1/stat").arg(pid));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    if (rest.size() < 2 || rest.at(0).isEmpty())
        return false;
    state = rest.at(0).at(0);
    parent = pid_t(rest.at(1).toInt());
    return true;
}

} // namespace workers_detail

// quendrix-smb-worker processes below this one that are running now (the
// spawner that forks them left out, and any that ended but was not collected).
inline QList<pid_t> workerProcesses()
{
    using namespace workers_detail;
    QHash<pid_t, pid_t> parentOf;
    QHash<pid_t, char> stateOf;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const pid_t pid = pid_t(entry.toInt(&isPid));
        pid_t parent = 0;
        char state = '?';
        if (isPid && parentAndState(pid, parent, state)) {
            parentOf.insert(pid, parent);
            stateOf.insert(pid, state);
        }
    }
    const pid_t self = ::getpid();
    const auto below = [&](pid_t pid) {
        for (int depth = 0; depth < 64 && pid > 1; ++depth) {
            pid = parentOf.value(pid, 0);
            if (pid == self)
                return true;
        }
        return false;
    };
    QList<pid_t> out;
    for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
        const pid_t pid = it.key();
        if (stateOf.value(pid) == 'Z' || !below(pid))
            continue;
        const QString exe =
            QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().section(u'/', -1);
        const QByteArray cmdline = readProc(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // Forked workers keep the spawner's command line; the spawner is ours.
        const bool spawner = cmdline.contains("--spawner") && it.value() == self;
        if (exe.startsWith(QLatin1String("quendrix-smb-worker")) && !spawner)
            out << pid;
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The workers among them with an open connection to computer's SMB port
// (where its name leads: for a slow station, its proxy).
inline QList<pid_t> workersOf(const QString& computer)
{
    using namespace workers_detail;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(computer.toUtf8().constData(), "445", &hints, &found) != 0 || !found)
        return {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    // /proc/net/tcp writes the address as the 32-bit number in memory, in hex.
    const QString remote = QStringLiteral("%1:%2")
                               .arg(quint32(in->sin_addr.s_addr), 8, 16, QLatin1Char('0'))
                               .arg(ntohs(in->sin_port), 4, 16, QLatin1Char('0'))
                               .toUpper();
    ::freeaddrinfo(found);
    QList<pid_t> out;
    for (const pid_t pid : workerProcesses()) {
        QSet<QByteArray> sockets;
        const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFileInfo(fds + u'/' + fd).symLinkTarget().section(u'/', -1);
            if (target.startsWith(QLatin1String("socket:[")))
                sockets << target.mid(8).chopped(1).toLatin1();
        }
        const QList<QByteArray> rows =
            readProc(QStringLiteral("/proc/%1/net/tcp").arg(pid)).split('\n');
        for (const QByteArray& row : rows) {
            const QList<QByteArray> f = row.simplified().split(' ');
            // sl local remote state ... uid timeout inode
            if (f.size() > 9 && f.at(2) == remote.toLatin1() && f.at(3) == "01" &&
                sockets.contains(f.at(9))) {
                out << pid;
                break;
            }
        }
    }
    return out;
}

// The one worker connected to computer, or -1 when there is none or more.
inline pid_t workerOf(const QString& computer)
{
    const QList<pid_t> pids = workersOf(computer);
    return pids.size() == 1 ? pids.first() : -1;
}

// The thread that starts workers ahead of time (SmbShare::prestart) has
// handed over all it started: none of this process's threads bears its name.
inline bool prestartDone()
{
    const QString tasks = QStringLiteral("/proc/self/task");
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (workers_detail::readProc(tasks + u'/' + task + QStringLiteral("/comm")).trimmed() ==
            "smb-prestart")
            return false;
    return true;
}

} // namespace quendrix::test
