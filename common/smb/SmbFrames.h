#pragma once

// The pipe between a station's SmbShare side and its quendrix-smb-worker
// process. A frame is a little-endian 32-bit length and that many bytes; its
// bytes are a list of fields, each a 32-bit length and its bytes. Plain C++ so
// the worker needs no Qt.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace quendrix::smbframes {

using Fields = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// A frame larger than this is a broken peer, not a file of this system.
inline constexpr std::uint32_t maxFrameBytes = 64u * 1024u * 1024u;

inline void putU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xff));
}

inline std::uint32_t getU32(const char* p)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

inline std::string encode(const Fields& fields)
{
    std::string body;
    for (const std::string& f : fields) {
        putU32(body, std::uint32_t(f.size()));
        body += f;
    }
    std::string frame;
    putU32(frame, std::uint32_t(body.size()));
    return frame + body;
}

inline std::optional<Fields> decode(const std::string& body)
{
    Fields fields;
    std::size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < 4)
            return std::nullopt;
        const std::uint32_t n = getU32(body.data() + at);
        at += 4;
        if (body.size() - at < n)
            return std::nullopt;
        fields.emplace_back(body, at, n);
        at += n;
    }
    return fields;
}

// Waits for fd to be ready for events until deadline; false on time-out.
// No deadline (nullopt) waits for ever.
inline bool waitReady(int fd, short events, std::optional<Clock::time_point> deadline)
{
    for (;;) {
        int ms = -1;
        if (deadline) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            ms = int(left.count());
        }
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, ms);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return true; // let the read or write report the error
    }
}

enum class IoOutcome { Ok, Closed, TimedOut };

inline IoOutcome readExactly(int fd, char* buf, std::size_t n,
                             std::optional<Clock::time_point> deadline)
{
    std::size_t got = 0;
    while (got < n) {
        if (!waitReady(fd, POLLIN, deadline))
            return IoOutcome::TimedOut;
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r == 0)
            return IoOutcome::Closed;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return IoOutcome::Closed;
        }
        got += std::size_t(r);
    }
    return IoOutcome::Ok;
}

// MSG_NOSIGNAL: a peer that died must not take this process down with SIGPIPE.
inline IoOutcome writeFrame(int fd, const Fields& fields, std::optional<Clock::time_point> deadline)
{
    const std::string frame = encode(fields);
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (!waitReady(fd, POLLOUT, deadline))
            return IoOutcome::TimedOut;
        const ssize_t r = ::send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return IoOutcome::Closed;
        }
        sent += std::size_t(r);
    }
    return IoOutcome::Ok;
}

inline IoOutcome readFrame(int fd, Fields& fields, std::optional<Clock::time_point> deadline)
{
    char head[4];
    IoOutcome o = readExactly(fd, head, 4, deadline);
    if (o != IoOutcome::Ok)
        return o;
    const std::uint32_t n = getU32(head);
    if (n > maxFrameBytes)
        return IoOutcome::Closed;
    // The body grows as its bytes come: a length that promises more than the
    // peer sends costs no memory it does not fill.
    constexpr std::size_t step = 64 * 1024;
    std::string body;
    while (body.size() < n) {
        const std::size_t at = body.size();
        body.resize(at + std::min<std::size_t>(n - at, step));
        o = readExactly(fd, body.data() + at, body.size() - at, deadline);
        if (o != IoOutcome::Ok)
            return o;
    }
    auto decoded = decode(body);
    if (!decoded)
        return IoOutcome::Closed;
    fields = std::move(*decoded);
    return IoOutcome::Ok;
}

// Requests: {op, args...}. Answers: {errno as decimal text ("0" = done), data}.
namespace op {
// {init, timeout ms, connect-check ms, user, password, domain}
inline const std::string init = "init";
// {read, url} -> whole file
inline const std::string read = "read";
// {write, url, bytes}: in place, one write, then cut to length
inline const std::string write = "write";
// {create, url, bytes}: only when no such file exists yet (a lock file)
inline const std::string create = "create";
// {remove, url}
inline const std::string remove = "remove";
// {rename, url, new url}: on the same share; a file under the new name is replaced
inline const std::string rename = "rename";
// {lines, url, deadline, index, bytes, index, bytes, ...}: the lines changed in
// place in one open (InPlaceLines.h). The deadline is the steady clock's
// nanoseconds (the same clock in both processes): no write starts after it.
// Just before its first byte is written, the worker sends the frame
// {writing}; without it the parent knows that nothing was written. The
// answer's data is failedWhileWriting when its error came while writing.
inline const std::string lines = "lines";
// {settle, url, deadline}: answers once no other client of the station's
// server holds url open for writing (a killed worker's write reaches the
// server, if at all, before the server lets that worker's open go), or the
// deadline (nanoseconds, as for lines) has passed. Writes nothing.
inline const std::string settle = "settle";
} // namespace op

// The frame that says a write is about to start.
inline const std::string writingNotice = "writing";

// The data of a failed lines answer when its error came while writing (or
// when the file may be read but not written): the failure then reads as a
// refused write, not as a file that is not there.
inline const std::string failedWhileWriting = "w";

// The error field of an answer as the worker writes it: "0" (done) or an
// errno or err* code in decimal. Anything else is not an answer of the
// worker: a reply that says nothing must never pass for "done".
inline std::optional<int> answerError(const std::string& field)
{
    if (field.empty() || field.size() > 9 || (field[0] == '0' && field.size() > 1))
        return std::nullopt;
    int value = 0;
    for (const char c : field) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The worker spawner's packets (a SOCK_SEQPACKET pair): an op byte and a
// 32-bit value, with at most one descriptor passed along. Requests: 's' with
// the new worker's socket (answer: 's', its pid, with its pidfd), 'r' and a
// pid to reap once it has ended (answer: 'r'). 'k' says it is ready.
inline bool sendPacket(int socket, char op, std::int32_t value, int fd)
{
    char body[5];
    body[0] = op;
    std::memcpy(body + 1, &value, sizeof value);
    iovec iov{body, sizeof body};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (fd >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
    }
    ssize_t n;
    do {
        n = ::sendmsg(socket, &msg, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n == ssize_t(sizeof body);
}

// One packet: its op and value, and the descriptor that came with it (-1 if none).
inline bool receivePacket(int socket, char& op, std::int32_t& value, int& fd)
{
    char body[5];
    iovec iov{body, sizeof body};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = ::recvmsg(socket, &msg, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    fd = -1;
    if (n > 0)
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS)
                std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
    if (n != ssize_t(sizeof body)) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        return false;
    }
    op = body[0];
    std::memcpy(&value, body + 1, sizeof value);
    return true;
}

// Failure codes of the worker that are not errno values.
inline constexpr int errUnreachable = 100000; // the quick TCP check failed
inline constexpr int errUnknownHost = 100001; // the name resolves nowhere
inline constexpr int errShortWrite = 100002;
inline constexpr int errNoTimeLeft = 100003;   // the deadline passed before the write
inline constexpr int errKeptChanging = 100004; // the kept lines changed at every try

} // namespace quendrix::smbframes
