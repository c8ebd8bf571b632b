#include "SmbWorkerProcess.h"

#include "StageTimes.h"
#include "WorkerSpawner.h"

#include <QFile>
#include <csignal>
#include <cstring>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace quendrix {

using namespace smbframes;

namespace {
// Starting a process and loading the SMB libraries is local work; it gets its
// own, generous bound so a busy machine does not look like a dead station.
constexpr int startBoundMs = 10000;
// How long an end waits for a killed worker to leave.
constexpr int endBoundMs = 2000;
} // namespace

SmbWorkerProcess::SmbWorkerProcess(Config config, std::shared_ptr<WorkerSpawner> spawner)
    : m_config(std::move(config))
    , m_spawner(std::move(spawner))
{
}

SmbWorkerProcess::~SmbWorkerProcess()
{
    stop();
}

void SmbWorkerProcess::stop()
{
    end();
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void SmbWorkerProcess::end()
{
    if (m_pidfd >= 0) {
        // The spawner's child: signalled through its pidfd, so never another
        // process under a reused pid; the spawner reaps it once it has ended.
        // Debian 12's <sys/pidfd.h> declares its functions without C linkage.
        ::syscall(SYS_pidfd_send_signal, m_pidfd, SIGKILL, nullptr, 0);
        // A worker the kernel holds (a hung mount) is left to the spawner,
        // which reaps it whenever it goes; nobody waits for it past the bound.
        pollfd p{m_pidfd, POLLIN, 0};
        while (::poll(&p, 1, endBoundMs) < 0 && errno == EINTR) {
        }
        ::close(m_pidfd);
        m_pidfd = -1;
        if (m_spawner)
            m_spawner->reap(m_pid);
        m_pid = -1;
    } else if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reapWithin(m_pid, std::chrono::milliseconds(endBoundMs));
        m_pid = -1;
    }
}

bool SmbWorkerProcess::start(QString& detail)
{
    return ensureRunning(Clock::now() + std::chrono::milliseconds(startBoundMs), detail);
}

bool SmbWorkerProcess::ended()
{
    if (m_pidfd >= 0) {
        pollfd p{m_pidfd, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    const pid_t reaped = ::waitpid(m_pid, nullptr, WNOHANG);
    if (reaped == m_pid)
        m_pid = -1; // already gone: never signal a pid that may be reused
    return reaped != 0;
}

bool SmbWorkerProcess::ensureRunning(Clock::time_point deadline, QString& detail)
{
    if (m_pid > 0) {
        // A worker that died since its last call (killed, crashed) is replaced
        // before the request goes out, so the request is never lost with it.
        pollfd p{m_fd, POLLIN, 0};
        const bool hungUp = ::poll(&p, 1, 0) > 0;
        if (!hungUp && !ended())
            return true;
        stop();
    }
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        detail = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    std::optional<pid_t> pid;
    if (m_spawner) {
        QString why;
        if (const auto child = m_spawner->spawn(fds[1], deadline, why)) {
            pid = child->pid;
            m_pidfd = child->pidfd;
        }
    }
    // Without a spawner that answers, the worker is started as a program of its own.
    if (!pid)
        pid = spawnProgram(m_config.program, m_config.homeDir, fds[1], nullptr, detail);
    ::close(fds[1]);
    if (!pid) {
        ::close(fds[0]);
        return false;
    }
    m_pid = *pid;
    m_fd = fds[0];
    stages::mark("worker spawned");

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
    if (ok && stages::on() && ready.size() == 3)
        stages::decodeInto(ready.back(), stages::threadMarks());
    if (!ok) {
        stop();
        detail = QStringLiteral("the SMB worker did not start");
        return false;
    }
    stages::mark("worker ready");
    return true;
}

IoOutcome SmbWorkerProcess::readAnswer(Fields& reply, Clock::time_point deadline, Answer& answer)
{
    for (;;) {
        const IoOutcome o = readFrame(m_fd, reply, deadline);
        if (o != IoOutcome::Ok || reply != Fields{writingNotice})
            return o;
        answer.writeBegun = true;
        stages::mark("writing");
    }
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
    stages::mark("request sent");
    const IoOutcome o = readAnswer(reply, deadline, answer);
    stages::mark("answer read");
    // With the stage times on, the worker adds its own marks as a last field.
    if (o == IoOutcome::Ok && stages::on() && reply.size() == 3) {
        stages::decodeInto(reply.back(), stages::threadMarks());
        reply.pop_back();
    }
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
    if (o == IoOutcome::TimedOut && m_pid > 0) {
        // Once it is gone, whatever it sent before it stopped is still in the
        // pipe: a writing notice there means the write may have begun.
        end();
        Fields late;
        while (!answer.writeBegun && readAnswer(late, Clock::now() + std::chrono::milliseconds(100),
                                                answer) == IoOutcome::Ok) {
        }
    }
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
