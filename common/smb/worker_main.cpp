// quendrix-smb-worker: the SMB client of one station, in a process of its own.
// libsmbclient is not safe with several contexts in one process, and a call
// to a station that stops answering can take far longer than we may wait:
// the parent kills this process when its time is up and starts a new one.
// Requests come on stdin and answers go to stdout as frames (SmbFrames.h);
// the credentials come in the first frame, never on the command line or in
// the environment.
#include "InPlaceLines.h"
#include "SmbFrames.h"
#include "StageTimes.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <libsmbclient.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace quendrix::smbframes;

struct Login {
    std::string user;
    std::string password;
    std::string domain;
};

Login g_login;

void copyOut(char* dst, int len, const std::string& src)
{
    if (len <= 0)
        return;
    const std::size_t n = std::min(src.size(), std::size_t(len - 1));
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

void authenticate(SMBCCTX*, const char*, const char*, char* wg, int wglen, char* un, int unlen,
                  char* pw, int pwlen)
{
    // An empty user asks for a guest (anonymous) session.
    copyOut(un, unlen, g_login.user);
    copyOut(pw, pwlen, g_login.password);
    if (!g_login.domain.empty())
        copyOut(wg, wglen, g_login.domain);
}

std::string hostOf(const std::string& url)
{
    const std::string scheme = "smb://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return {};
    const std::size_t end = url.find('/', scheme.size());
    return url.substr(scheme.size(),
                      end == std::string::npos ? std::string::npos : end - scheme.size());
}

// A station that drops connection attempts costs libsmbclient a fixed 5 s
// whatever its time-out: find out in a few hundred milliseconds first.
int quickConnectCheck(const std::string& host, int ms)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), "445", &hints, &found) != 0 || !found)
        return errUnknownHost;
    int result = errUnreachable;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int s =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (s < 0)
            continue;
        bool up = ::connect(s, a->ai_addr, a->ai_addrlen) == 0;
        if (!up && errno == EINPROGRESS && waitReady(s, POLLOUT, deadline)) {
            int err = 0;
            socklen_t len = sizeof err;
            up = ::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
        ::close(s);
        if (up) {
            result = 0;
            break;
        }
    }
    ::freeaddrinfo(found);
    return result;
}

// The files of this system are a handful of short lines.
constexpr std::size_t maxFileBytes = 64 * 1024;

class Worker {
public:
    bool start(int timeoutMs, int checkMs)
    {
        m_checkMs = checkMs;
        m_timeoutMs = timeoutMs;
        m_ctx = smbc_new_context();
        if (!m_ctx)
            return false;
        smbc_setDebug(m_ctx, 0);
        smbc_setFunctionAuthDataWithContext(m_ctx, authenticate);
        // With a named user a wrong password must fail, not slip in as a guest.
        smbc_setOptionNoAutoAnonymousLogin(m_ctx, !g_login.user.empty());
        smbc_setOptionUseKerberos(m_ctx, false);
        if (!smbc_init_context(m_ctx))
            return false;
        // Only takes effect after the context is initialised.
        smbc_setTimeout(m_ctx, timeoutMs);
        return true;
    }

    Fields handle(const Fields& req)
    {
        const std::string& op = req[0];
        const std::string url = req.size() > 1 ? req[1] : std::string();
        if (m_checkFirst) {
            const int err = quickConnectCheck(hostOf(url), m_checkMs);
            quendrix::stages::mark("connect checked");
            if (err != 0)
                return {std::to_string(err), {}};
            m_checkFirst = false;
        }
        std::string data;
        int err = EINVAL;
        if (op == op::read)
            err = readFile(url, data);
        else if (op == op::write && req.size() == 3)
            err = writeFile(url, req[2], O_RDWR | O_CREAT);
        else if (op == op::create && req.size() == 3)
            err = writeFile(url, req[2], O_RDWR | O_CREAT | O_EXCL);
        else if (op == op::remove)
            err = removeFile(url);
        else if (op == op::rename && req.size() == 3)
            err = renameFile(url, req[2]);
        else if (op == op::lines && req.size() >= 3 && req.size() % 2 == 1)
            err = putLines(url, req, data);
        else if (op == op::settle && req.size() == 3)
            err = settleFile(url, deadlineOf(req[2]));
        // After a failure that may mean the connection is gone, check again
        // before the next call reconnects.
        if (err != 0 && err != ENOENT && err != EACCES && err != EPERM && err != EISDIR &&
            err != ENOTDIR && err != EEXIST && err != EROFS && err != EINVAL && err != EFBIG)
            m_checkFirst = true;
        return {std::to_string(err), std::move(data)};
    }

private:
    int readFile(const std::string& url, std::string& out)
    {
        SMBCFILE* f = smbc_getFunctionOpen(m_ctx)(m_ctx, url.c_str(), O_RDONLY, 0);
        quendrix::stages::mark("opened");
        if (!f)
            return errno;
        int err = 0;
        struct stat st {};
        const bool known = smbc_getFunctionFstat(m_ctx)(m_ctx, f, &st) == 0;
        if (known && S_ISDIR(st.st_mode)) {
            err = EISDIR;
        } else if (known && st.st_size > off_t(maxFileBytes)) {
            err = EFBIG; // a station file is never that large: not read whole
        } else {
            char buf[16384];
            for (;;) {
                const ssize_t n = smbc_getFunctionRead(m_ctx)(m_ctx, f, buf, sizeof buf);
                if (n < 0) {
                    err = errno;
                    break;
                }
                if (n == 0)
                    break;
                out.append(buf, std::size_t(n));
                if (out.size() > maxFileBytes) { // it grew while being read
                    err = EFBIG;
                    out.clear();
                    break;
                }
            }
        }
        quendrix::stages::mark("read");
        closeFile(f, err);
        quendrix::stages::mark("closed");
        return err;
    }

    // Over SMB a rename onto an existing file deletes it first, and O_TRUNC
    // shows an empty file for a moment: write the new bytes over the old ones
    // and cut the file to length afterwards, so no reader sees it empty.
    int writeFile(const std::string& url, const std::string& bytes, int flags)
    {
        SMBCFILE* f = smbc_getFunctionOpen(m_ctx)(m_ctx, url.c_str(), flags, 0644);
        quendrix::stages::mark("opened");
        if (!f)
            return errno;
        int err = 0;
        struct stat st {};
        if (smbc_getFunctionFstat(m_ctx)(m_ctx, f, &st) == 0 && S_ISDIR(st.st_mode)) {
            closeFile(f, err);
            return EISDIR;
        }
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                smbc_getFunctionWrite(m_ctx)(m_ctx, f, bytes.data() + done, bytes.size() - done);
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) {
                err = errShortWrite;
                break;
            }
            done += std::size_t(n);
        }
        if (err == 0 && smbc_getFunctionFtruncate(m_ctx)(m_ctx, f, off_t(bytes.size())) != 0)
            err = errno;
        quendrix::stages::mark("written");
        closeFile(f, err);
        quendrix::stages::mark("closed");
        return err;
    }

    // A file another client has open (a lock file being looked at) cannot be
    // deleted over SMB at that instant: such opens last well under a
    // millisecond, so try again for a short while.
    int removeFile(const std::string& url)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(m_timeoutMs / 2);
        for (;;) {
            if (smbc_getFunctionUnlink(m_ctx)(m_ctx, url.c_str()) == 0)
                return 0;
            const int err = errno;
            if ((err != EBUSY && err != EACCES && err != ETXTBSY) || Clock::now() >= until)
                return err;
            ::usleep(2000);
        }
    }

    // Like a delete, a rename waits out another client's brief open.
    int renameFile(const std::string& url, const std::string& newUrl)
    {
        const auto until = Clock::now() + std::chrono::milliseconds(m_timeoutMs / 2);
        for (;;) {
            if (smbc_getFunctionRename(m_ctx)(m_ctx, url.c_str(), m_ctx, newUrl.c_str()) == 0)
                return 0;
            const int err = errno;
            if ((err != EBUSY && err != EACCES && err != ETXTBSY) || Clock::now() >= until)
                return err;
            ::usleep(2000);
        }
    }

    // Reads from where f stands to the end. A read shorter than asked is the
    // end of the file: no further request only to hear that.
    int readRest(SMBCFILE* f, std::string& out)
    {
        char buf[maxFileBytes];
        for (;;) {
            const ssize_t n = smbc_getFunctionRead(m_ctx)(m_ctx, f, buf, sizeof buf);
            if (n < 0)
                return errno;
            out.append(buf, std::size_t(n));
            if (out.size() > maxFileBytes) {
                out.clear();
                return EFBIG;
            }
            if (std::size_t(n) < sizeof buf)
                return 0;
        }
    }

    int readAt0(SMBCFILE* f, std::size_t count, std::string& out)
    {
        if (smbc_getFunctionLseek(m_ctx)(m_ctx, f, 0, SEEK_SET) != 0)
            return errno;
        if (count == std::string::npos)
            return readRest(f, out);
        out.resize(count);
        std::size_t got = 0;
        while (got < count) {
            const ssize_t n = smbc_getFunctionRead(m_ctx)(m_ctx, f, out.data() + got, count - got);
            if (n < 0)
                return errno;
            if (n == 0)
                break;
            got += std::size_t(n);
        }
        out.resize(got);
        return 0;
    }

    int writeAt(SMBCFILE* f, std::size_t at, const std::string& bytes)
    {
        if (smbc_getFunctionLseek(m_ctx)(m_ctx, f, off_t(at), SEEK_SET) != off_t(at))
            return errno;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n =
                smbc_getFunctionWrite(m_ctx)(m_ctx, f, bytes.data() + done, bytes.size() - done);
            if (n < 0)
                return errno;
            if (n == 0)
                return errShortWrite;
            done += std::size_t(n);
        }
        return 0;
    }

    static Clock::time_point deadlineOf(const std::string& field)
    {
        return Clock::time_point(
            std::chrono::nanoseconds(std::strtoll(field.c_str(), nullptr, 10)));
    }

    // An open that lets nobody else write fails with a sharing violation
    // (EBUSY) while another client still has the file open for writing. A
    // killed worker's open goes only when the station's server has done with
    // its connection, so every byte that worker sent has been applied by
    // then, or never will be. A file that is gone holds no such write.
    int settleFile(const std::string& url, Clock::time_point deadline)
    {
        smbc_setOptionOpenShareMode(m_ctx, SMBC_SHAREMODE_DENY_WRITE);
        int err = 0;
        for (;;) {
            SMBCFILE* f = smbc_getFunctionOpen(m_ctx)(m_ctx, url.c_str(), O_RDONLY, 0);
            if (f) {
                closeFile(f, err);
                break;
            }
            err = errno;
            if (err == ENOENT) {
                err = 0;
                break;
            }
            if (err != EBUSY && err != ETXTBSY)
                break;
            if (Clock::now() >= deadline) {
                err = errNoTimeLeft;
                break;
            }
            ::usleep(5000);
        }
        smbc_setOptionOpenShareMode(m_ctx, SMBC_SHAREMODE_DENY_NONE);
        quendrix::stages::mark("settled");
        return err;
    }

    // {lines, url, deadline, index, bytes, ...}: one open, the file read, the
    // bytes it keeps read again just before the write (another writer that
    // changed them makes it start over), and only the rest written. data
    // becomes failedWhileWriting when the error came while writing.
    int putLines(const std::string& url, const Fields& req, std::string& data)
    {
        const Clock::time_point deadline = deadlineOf(req[2]);
        quendrix::inplace::Puts puts;
        for (std::size_t i = 3; i + 1 < req.size(); i += 2)
            puts.push_back({std::atoi(req[i].c_str()), req[i + 1]});
        // No O_CREAT: a file that is missing is not made with only these lines.
        SMBCFILE* f = smbc_getFunctionOpen(m_ctx)(m_ctx, url.c_str(), O_RDWR, 0);
        quendrix::stages::mark("opened");
        if (!f) {
            const int err = errno;
            // A file that may be read but not written is refused its write.
            if (err == EACCES || err == EPERM || err == EROFS) {
                if (SMBCFILE* r = smbc_getFunctionOpen(m_ctx)(m_ctx, url.c_str(), O_RDONLY, 0)) {
                    int ignored = 0;
                    closeFile(r, ignored);
                    data = failedWhileWriting;
                }
            }
            return err;
        }
        int err = errKeptChanging;
        for (int attempt = 0; attempt < quendrix::inplace::maxAttempts; ++attempt) {
            std::string read;
            err = readAt0(f, std::string::npos, read);
            quendrix::stages::mark("read");
            if (err != 0)
                break;
            const quendrix::inplace::Edit edit = quendrix::inplace::editOf(read, puts);
            if (!edit.changes())
                break;
            if (!edit.head.empty()) {
                std::string head;
                err = readAt0(f, edit.head.size(), head);
                quendrix::stages::mark("kept lines read again");
                if (err != 0)
                    break;
                if (head != edit.head) {
                    err = errKeptChanging;
                    continue;
                }
            }
            if (Clock::now() >= deadline) {
                err = errNoTimeLeft;
                break;
            }
            if (writeFrame(1, {writingNotice}, std::nullopt) != IoOutcome::Ok)
                return EPIPE; // the parent is gone
            data = failedWhileWriting;
            err = writeAt(f, edit.head.size(), edit.tail);
            if (err == 0 && edit.newSize() != edit.oldSize &&
                smbc_getFunctionFtruncate(m_ctx)(m_ctx, f, off_t(edit.newSize())) != 0)
                err = errno;
            quendrix::stages::mark("written");
            break;
        }
        closeFile(f, err);
        quendrix::stages::mark("closed");
        if (err == 0)
            data.clear();
        return err;
    }

    void closeFile(SMBCFILE* f, int& err)
    {
        if (smbc_getFunctionClose(m_ctx)(m_ctx, f) != 0 && err == 0)
            err = errno;
    }

    SMBCCTX* m_ctx = nullptr;
    int m_checkMs = 300;
    int m_timeoutMs = 2000;
    bool m_checkFirst = true;
};

// One station's worker: the init frame, then requests until stdin closes.
int serve()
{
    quendrix::stages::mark("worker main");
    Fields init;
    if (readFrame(0, init, std::nullopt) != IoOutcome::Ok || init.size() != 6 ||
        init[0] != op::init)
        return 2;
    g_login = {init[3], init[4], init[5]};
    // Do not keep a second copy of the password around.
    std::fill(init[4].begin(), init[4].end(), '\0');
    Worker worker;
    const bool started = worker.start(std::stoi(init[1]), std::stoi(init[2]));
    Fields ready{started ? "0" : std::to_string(errno ? errno : EIO), {}};
    if (quendrix::stages::on()) {
        quendrix::stages::mark("context made");
        ready.push_back(quendrix::stages::encode(quendrix::stages::take()));
    }
    if (writeFrame(1, ready, std::nullopt) != IoOutcome::Ok)
        return 1;
    if (!started)
        return 1;
    for (;;) {
        Fields req;
        if (readFrame(0, req, std::nullopt) != IoOutcome::Ok || req.empty())
            return 0;
        quendrix::stages::mark("request read");
        Fields answer = worker.handle(req);
        if (quendrix::stages::on()) {
            quendrix::stages::mark("answer sent");
            answer.push_back(quendrix::stages::encode(quendrix::stages::take()));
        }
        if (writeFrame(1, answer, std::nullopt) != IoOutcome::Ok)
            return 0;
    }
}

// --spawner: the libraries are loaded (before main); each request forks a
// worker that has them already. Its children stay unreaped until asked, so
// the pidfd sent with each always names that worker.
int spawner()
{
    if (!sendPacket(1, 'k', 0, -1))
        return 1;
    std::vector<pid_t> unreaped;
    const auto reapEnded = [&unreaped] {
        std::erase_if(unreaped, [](pid_t pid) {
            const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
            return done == pid || (done < 0 && errno != EINTR);
        });
    };
    for (;;) {
        reapEnded();
        char op = 0;
        std::int32_t value = 0;
        int fd = -1;
        if (!receivePacket(0, op, value, fd))
            return 0; // the program is gone
        if (op == 's' && fd >= 0) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                // The control socket goes with the old stdin and stdout.
                ::dup2(fd, 0);
                ::dup2(fd, 1);
                ::close(fd);
                return serve();
            }
            ::close(fd);
            // Debian 12's <sys/pidfd.h> declares its functions without C linkage.
            const int pidfd = pid > 0 ? int(::syscall(SYS_pidfd_open, pid, 0)) : -1;
            if (pid > 0 && pidfd < 0) {
                ::kill(pid, SIGKILL);
                while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }
            const bool sent = sendPacket(1, 's', pidfd >= 0 ? pid : -1, pidfd);
            if (pidfd >= 0)
                ::close(pidfd);
            if (!sent)
                return 0;
        } else if (op == 'r') {
            if (fd >= 0)
                ::close(fd);
            // A worker asked for may not have left yet (the kernel holds it on
            // a hung mount): it waits in the list, and the answer goes at once,
            // so one stuck worker never stops the spawner serving the others.
            unreaped.push_back(value);
            reapEnded();
            if (!sendPacket(1, 'r', 0, -1))
                return 0;
        } else if (fd >= 0) {
            ::close(fd);
        }
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // The parent going away closes our stdin; a write to it then just fails.
    std::signal(SIGPIPE, SIG_IGN);
    if (argc > 1 && std::strcmp(argv[1], "--spawner") == 0)
        return spawner();
    return serve();
}
