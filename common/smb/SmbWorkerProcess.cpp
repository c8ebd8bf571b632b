#include "SmbWorkerProcess.h"

#include <QFile>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace quendrix {

using namespace smbframes;

namespace {
// Starting a process and loading the SMB libraries is local work; it gets its
// own, generous bound so a busy machine does not look like a dead station.
constexpr int startBoundMs = 10000;
} // namespace

SmbWorkerProcess::SmbWorkerProcess(Config config)
    : m_config(std::move(config))
{
}

SmbWorkerProcess::~SmbWorkerProcess()
{
    stop();
}

void SmbWorkerProcess::stop()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}

bool SmbWorkerProcess::start(QString& detail)
{
    return ensureRunning(Clock::now() + std::chrono::milliseconds(startBoundMs), detail);
}

bool SmbWorkerProcess::ensureRunning(Clock::time_point deadline, QString& detail)
{
    if (m_pid > 0) {
        // A worker that died since its last call (killed, crashed) is replaced
        // before the request goes out, so the request is never lost with it.
        pollfd p{m_fd, POLLIN, 0};
        const bool hungUp = ::poll(&p, 1, 0) > 0;
        const pid_t reaped = hungUp ? 0 : ::waitpid(m_pid, nullptr, WNOHANG);
        if (!hungUp && reaped == 0)
            return true;
        if (reaped == m_pid)
            m_pid = -1; // already gone: never signal a pid that may be reused
        stop();
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The child's end becomes its stdin and stdout; dup2 clears close-on-exec.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);

    // The environment passes on, with HOME pointing at the private client
    // configuration. Nothing secret is in it.
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        if (std::strncmp(*e, "HOME=", 5) != 0)
            env.emplace_back(*e);
    }
    env.push_back("HOME=" + QFile::encodeName(m_config.homeDir).toStdString());
    std::vector<char*> envp;
    for (std::string& s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string program = QFile::encodeName(m_config.program).toStdString();
    char* argv[] = {program.data(), nullptr};

    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        detail = QStringLiteral("cannot start %1: %2")
                     .arg(m_config.program, QString::fromLocal8Bit(std::strerror(rc)));
        return false;
    }
    m_pid = pid;
    m_fd = fds[0];

    deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(startBoundMs));
    const SmbCredentials& c = m_config.credentials;
    Fields init{op::init,
                std::to_string(m_config.timeoutMs),
                std::to_string(m_config.connectCheckMs),
                c.user.toStdString(),
                c.password.toStdString(),
                c.domain.toStdString()};
    Fields ready;
    const bool ok = writeFrame(m_fd, init, deadline) == IoOutcome::Ok &&
                    readFrame(m_fd, ready, deadline) == IoOutcome::Ok && !ready.empty() &&
                    ready[0] == "0";
    std::fill(init[4].begin(), init[4].end(), '\0');
    if (!ok) {
        stop();
        detail = QStringLiteral("the SMB worker did not start");
        return false;
    }
    return true;
}

SmbWorkerProcess::Answer SmbWorkerProcess::call(const Fields& request, Clock::time_point deadline)
{
    Answer answer;
    if (Clock::now() >= deadline) {
        answer.detail = QStringLiteral("no time was left for the call");
        return answer; // NotSent
    }
    if (!ensureRunning(deadline, answer.detail))
        return answer; // NotSent
    Fields reply;
    // The worker acts on a whole frame only: a frame cut short does nothing.
    const IoOutcome sent = writeFrame(m_fd, request, deadline);
    if (sent != IoOutcome::Ok) {
        stop();
        answer.detail = sent == IoOutcome::TimedOut ? QStringLiteral("the SMB worker was busy")
                                                    : QStringLiteral("the SMB worker ended");
        return answer; // NotSent
    }
    const IoOutcome o = readFrame(m_fd, reply, deadline);
    const std::optional<int> error =
        o == IoOutcome::Ok && reply.size() == 2 ? answerError(reply[0]) : std::nullopt;
    if (error) {
        answer.kind = Answer::Kind::Done;
        answer.error = *error;
        answer.data = std::move(reply[1]);
        return answer;
    }
    // Overran or died: nothing of this call may go on, and a fresh process
    // takes the next one.
    stop();
    if (o == IoOutcome::TimedOut) {
        answer.kind = Answer::Kind::TimedOut;
    } else {
        // A reply that is no answer leaves as much unknown as no reply.
        answer.kind = Answer::Kind::Lost;
        answer.detail = o == IoOutcome::Ok
                            ? QStringLiteral("the SMB worker gave an answer that is not one")
                            : QStringLiteral("the SMB worker ended unexpectedly");
    }
    return answer;
}

} // namespace quendrix
