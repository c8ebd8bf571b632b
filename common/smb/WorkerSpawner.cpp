#include "WorkerSpawner.h"

#include <QFile>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quendrix {

using namespace smbframes;

namespace {
// Starting the spawner loads the SMB libraries: local work with a bound of
// its own, as a worker's start has.
constexpr int startBoundMs = 10000;
// A killed process leaves at once unless the kernel holds it (a hung
// mount): the caller never waits longer than this for it.
constexpr int reapBoundMs = 2000;

} // namespace

void reapWithin(pid_t pid, std::chrono::milliseconds bound)
{
    const auto deadline = Clock::now() + bound;
    for (;;) {
        const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            return;
        if (Clock::now() >= deadline)
            break;
        ::usleep(5000);
    }
    // Still held: a thread of its own reaps it whenever it goes, so it never
    // stays a zombie and nobody waits for it.
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::optional<pid_t> spawnProgram(const QString& program, const QString& homeDir, int fd,
                                  const char* argument, QString& detail)
{
    // The child's end becomes its stdin and stdout; dup2 clears close-on-exec.
    // Nothing else of ours goes along: a descriptor some library opened
    // without close-on-exec (a ledger, a socket) would stay open in every
    // worker, and the workers fork from the spawner, which passes on the
    // same; nor the calling thread's blocked signals, which would keep
    // SIGTERM from ending a worker.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, 0);
    posix_spawn_file_actions_adddup2(&actions, fd, 1);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // The environment passes on, with HOME pointing at the private client
    // configuration. Nothing secret is in it.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    }
    env.push_back("HOME=" + QFile::encodeName(homeDir).toStdString());
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string path = QFile::encodeName(program).toStdString();
    std::string arg = argument ? argument : "";
    char* argv[] = {path.data(), argument ? arg.data() : nullptr, nullptr};

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (rc != 0) {
        detail = QStringLiteral("cannot start %1: %2")
                     .arg(program, QString::fromLocal8Bit(std::strerror(rc)));
        return std::nullopt;
    }
    return pid;
}

WorkerSpawner::WorkerSpawner(QString program, QString homeDir)
    : m_program(std::move(program))
    , m_homeDir(std::move(homeDir))
{
}

WorkerSpawner::~WorkerSpawner()
{
    std::lock_guard lock(m_mutex);
    stop();
}

void WorkerSpawner::stop()
{
    // Its workers go on by themselves until their own pipes close.
    if (m_control >= 0) {
        ::close(m_control);
        m_control = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reapWithin(m_pid, std::chrono::milliseconds(reapBoundMs));
        m_pid = -1;
    }
}

bool WorkerSpawner::ensureRunning(Clock::time_point deadline, QString& detail)
{
    if (m_pid > 0) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == 0)
            return true;
        m_pid = -1; // reaped: never signal it again
        stop();
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const std::optional<pid_t> pid =
        spawnProgram(m_program, m_homeDir, fds[1], "--spawner", detail);
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return false;
    }
    m_pid = *pid;
    m_control = fds[0];
    // It says it is ready once its libraries are loaded.
    deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(startBoundMs));
    if (!waitReady(m_control, POLLIN, deadline)) {
        stop();
        detail = QStringLiteral("the SMB worker spawner did not start");
        return false;
    }
    char op = 0;
    std::int32_t value = -1;
    int none = -1;
    if (!receivePacket(m_control, op, value, none) || op != 'k') {
        stop();
        detail = QStringLiteral("the SMB worker spawner did not start");
        return false;
    }
    return true;
}

bool WorkerSpawner::exchange(char op, pid_t pid, int sendFd, int& reply, int* receivedFd,
                             Clock::time_point deadline)
{
    if (!sendPacket(m_control, op, pid, sendFd) || !waitReady(m_control, POLLIN, deadline))
        return false;
    char answerOp = 0;
    std::int32_t value = -1;
    int fd = -1;
    if (!receivePacket(m_control, answerOp, value, fd) || answerOp != op) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    reply = value;
    if (receivedFd)
        *receivedFd = fd;
    else if (fd >= 0)
        ::close(fd);
    return true;
}

std::optional<WorkerSpawner::Child> WorkerSpawner::spawn(int fd, Clock::time_point deadline,
                                                         QString& detail)
{
    std::lock_guard lock(m_mutex);
    if (!ensureRunning(deadline, detail))
        return std::nullopt;
    int pid = -1;
    int pidfd = -1;
    if (!exchange('s', 0, fd, pid, &pidfd, deadline) || pid <= 0 || pidfd < 0) {
        if (pidfd >= 0)
            ::close(pidfd);
        // A spawner that does not answer in time is replaced next time.
        stop();
        detail = QStringLiteral("the SMB worker spawner did not answer");
        return std::nullopt;
    }
    return Child{pid, pidfd};
}

void WorkerSpawner::reap(pid_t pid)
{
    std::lock_guard lock(m_mutex);
    if (m_control < 0)
        return; // gone with its spawner, which was reaped itself
    int done = -1;
    if (!exchange('r', pid, -1, done, nullptr,
                  Clock::now() + std::chrono::milliseconds(startBoundMs)))
        stop();
}

} // namespace quendrix
