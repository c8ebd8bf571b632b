// What the SMB workers get from the counter, and what ending one costs the
// others: no descriptor or blocked signal of the counter's, and a worker that
// has not left yet never stops the spawner serving the rest.
#include "SmbShare.h"
#include "WorkerSpawner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quendrix;

namespace {

// The children of this process started from program (by its command line).
QList<pid_t> childrenRunning(const QByteArray& argument)
{
    QList<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = status.readAll();
        if (!text.contains("\nPPid:\t" + QByteArray::number(::getpid()) + '\n'))
            continue;
        QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (command.open(QIODevice::ReadOnly) && command.readAll().contains(argument))
            found << pid;
    }
    return found;
}

// The files a process holds open, by what their links name.
QStringList openFiles(pid_t pid)
{
    QStringList names;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System))
        names << QFile::symLinkTarget(fds.filePath(fd));
    return names;
}

QByteArray blockedSignals(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return "unreadable";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigBlk:"))
            return line.mid(7).trimmed();
    }
    return "missing";
}

struct SocketPair {
    int ours = -1;
    int theirs = -1;
    SocketPair()
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
            ours = fds[0];
            theirs = fds[1];
        }
    }
    ~SocketPair()
    {
        if (ours >= 0)
            ::close(ours);
        if (theirs >= 0)
            ::close(theirs);
    }
};

smbframes::Clock::time_point soon()
{
    return smbframes::Clock::now() + std::chrono::seconds(20);
}

} // namespace

class TestWorkerSpawner : public QObject {
    Q_OBJECT
private slots:
    void nothingOfTheCounterGoesToAWorker();
    void aWorkerNotYetGoneHoldsUpNoOther();

private:
    QTemporaryDir m_home;
};

void TestWorkerSpawner::nothingOfTheCounterGoesToAWorker()
{
    // A file the counter holds without close-on-exec, and a signal its
    // thread blocks, as a library or a Qt thread might.
    const QString ledger = m_home.filePath(QStringLiteral("ledger.db"));
    QFile made(ledger);
    QVERIFY(made.open(QIODevice::WriteOnly));
    made.close();
    const int held = ::open(QFile::encodeName(ledger).constData(), O_RDONLY);
    QVERIFY(held >= 0);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTERM);
    sigset_t before;
    QCOMPARE(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);

    QString why;
    SocketPair direct;
    const auto started =
        spawnProgram(SmbShare::defaultWorkerProgram(), m_home.path(), direct.theirs, nullptr, why);
    WorkerSpawner spawner(SmbShare::defaultWorkerProgram(), m_home.path());
    SocketPair forked;
    const auto child = spawner.spawn(forked.theirs, soon(), why);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::close(held);
    QVERIFY2(started, qPrintable(why));
    QVERIFY2(child, qPrintable(why));
    const QList<pid_t> spawners = childrenRunning("--spawner");
    QCOMPARE(spawners.size(), 1);

    // A worker started directly, the spawner, and a worker it forked.
    for (const pid_t pid : {*started, spawners.first(), child->pid}) {
        QVERIFY2(!openFiles(pid).contains(ledger), qPrintable(QString::number(pid)));
        QCOMPARE(blockedSignals(pid), QByteArray("0000000000000000"));
    }
    ::close(child->pidfd);
    ::kill(*started, SIGKILL);
    reapWithin(*started, std::chrono::seconds(10));
}

void TestWorkerSpawner::aWorkerNotYetGoneHoldsUpNoOther()
{
    WorkerSpawner spawner(SmbShare::defaultWorkerProgram(), m_home.path());
    QString why;
    // A worker that waits for its first frame for as long as its socket is
    // open: to the spawner, one the kernel has not let go of yet.
    SocketPair first;
    const auto waiting = spawner.spawn(first.theirs, soon(), why);
    QVERIFY2(waiting, qPrintable(why));
    const QList<pid_t> spawnerBefore = childrenRunning("--spawner");
    QCOMPARE(spawnerBefore.size(), 1);

    spawner.reap(waiting->pid);

    // The same spawner goes on serving: a stuck reap would have cost it its
    // life (replaced after its answer's bound).
    SocketPair second;
    const auto next = spawner.spawn(second.theirs, soon(), why);
    QVERIFY2(next, qPrintable(why));
    QCOMPARE(childrenRunning("--spawner"), spawnerBefore);

    // Once the first worker goes, it is reaped, not left a zombie.
    ::close(first.ours);
    first.ours = -1;
    pollfd p{waiting->pidfd, POLLIN, 0};
    QVERIFY(::poll(&p, 1, 20000) == 1);
    spawner.reap(next->pid); // any request lets the spawner reap what has gone
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(QStringLiteral("/proc/%1").arg(waiting->pid)), 20000);
    ::close(waiting->pidfd);
    ::close(next->pidfd);
}

QTEST_GUILESS_MAIN(TestWorkerSpawner)
#include "TestWorkerSpawner.moc"
