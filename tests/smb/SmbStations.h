#pragma once

#include "Paths.h"
#include "Settings.h"
#include "Share.h"
#include "SmbShare.h"
#include "WorkerProcesses.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringList>
#include <QTest>
#include <QtGlobal>
#include <csignal>
#include <sys/types.h>

namespace quendrix::test {

// The stations tests/smb/harness.sh started for this test run, and the local
// folders behind their shares (the test sees the same filesystem).
struct SmbStations {
    QString root = qEnvironmentVariable("QUENDRIX_SMB_ROOT");
    QStringList live = qEnvironmentVariable("QUENDRIX_SMB_LIVE").split(u' ', Qt::SkipEmptyParts);
    QStringList dead = qEnvironmentVariable("QUENDRIX_SMB_DEAD").split(u' ', Qt::SkipEmptyParts);
    QStringList refused =
        qEnvironmentVariable("QUENDRIX_SMB_REFUSED").split(u' ', Qt::SkipEmptyParts);
    QStringList slow = qEnvironmentVariable("QUENDRIX_SMB_SLOW").split(u' ', Qt::SkipEmptyParts);
    QString server = qEnvironmentVariable("QUENDRIX_SMB_SERVER");
    QString credentials = qEnvironmentVariable("QUENDRIX_SMB_TEST_CREDENTIALS");
    // harness.sh --accounts: what the counter logs on to the stations with.
    QString serverCredentials = qEnvironmentVariable("QUENDRIX_SMB_SERVER_CREDENTIALS");

    bool present() const { return !root.isEmpty() && !live.isEmpty(); }

    // "C:\X\Y" of a computer -> its file under the harness root.
    QString local(const QString& computer, const QString& tail) const
    {
        QString rel = tail;
        rel.replace(u'\\', u'/');
        return root + u'/' + computer + rel;
    }
    QString commandLocal(const QString& computer) const
    {
        return local(computer, win::commandFileTail);
    }
    QString markerLocal(const QString& computer) const
    {
        return local(computer, win::markerFileTail);
    }

    QByteArray readLocal(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool writeLocal(const QString& path, const QByteArray& bytes) const
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // The smbd of a computer and every process it started (one per connection).
    QList<pid_t> smbdTree(const QString& computer) const
    {
        pid_t top = -1;
        for (const QString& e : qEnvironmentVariable("QUENDRIX_SMB_PIDS").split(u' ')) {
            if (e.section(u'=', 0, 0) == computer)
                top = e.section(u'=', 1).toInt();
        }
        QList<pid_t> tree;
        if (top <= 0)
            return tree;
        tree << top;
        // Children by parent pid, from /proc.
        for (qsizetype i = 0; i < tree.size(); ++i) {
            for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                bool isPid = false;
                const pid_t pid = d.toInt(&isPid);
                if (!isPid)
                    continue;
                QFile stat(QStringLiteral("/proc/%1/stat").arg(d));
                if (!stat.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray s = stat.readAll();
                const QList<QByteArray> after = s.mid(s.lastIndexOf(')') + 2).split(' ');
                if (after.size() > 1 && after.at(1).toInt() == tree.at(i) && !tree.contains(pid))
                    tree << pid;
            }
        }
        return tree;
    }
    void signalTree(const QString& computer, int sig) const
    {
        for (pid_t p : smbdTree(computer))
            ::kill(p, sig);
    }
    // A slow station holds each chunk its clients send for ms from now on.
    bool setHoldMs(const QString& computer, int ms) const
    {
        return writeLocal(qEnvironmentVariable("QUENDRIX_SMB_SLOW_HOLD_DIR") + u'/' + computer,
                          QByteArray::number(ms));
    }
};

// A worker already running for each of n stations before the first call, as
// the server program starts them with itself: starting a process and its SMB
// library is slow on a busy machine and is no part of a station's time-out.
inline bool warmUp(SmbShare& smb, int n)
{
    smb.prestart(n);
    return QTest::qWaitFor([&] { return prestartDone() && workerProcesses().size() >= n; }, 60000);
}
inline std::shared_ptr<Share> warmShare(const Settings& settings, int stations)
{
    auto share = makeShare(settings);
    auto* smb = dynamic_cast<SmbShare*>(share.get());
    if (smb && !warmUp(*smb, stations))
        return {};
    return share;
}

// "R" (running), "S", "Z" (ended, not yet collected), ... of a process.
inline QByteArray processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return "gone";
    const QByteArray s = stat.readAll();
    return s.mid(s.lastIndexOf(')') + 2, 1);
}

} // namespace quendrix::test
