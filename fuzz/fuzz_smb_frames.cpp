// The frames an SMB worker sends back, read from a real socket as the
// server reads them. Every frame read must be exactly the bytes it came in
// (written again, it is the same prefix of the stream), a frame the reader
// refuses ends the stream, and an answer counts as done only when its error
// field is one the worker writes.

#include "FuzzSupport.h"
#include "SmbFrames.h"

#include <sys/socket.h>

using namespace quendrix::smbframes;

namespace {

struct Pair {
    int fds[2] = {-1, -1};
    Pair() { FUZZ_CHECK(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0); }
    ~Pair()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

void checkAnswer(const Fields& fields)
{
    if (fields.size() != 2)
        return;
    const std::optional<int> error = answerError(fields[0]);
    if (!error)
        return;
    // Only the worker's own writing: the decimal text of a number, no sign.
    FUZZ_CHECK(*error >= 0 && std::to_string(*error) == fields[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // More than a socket's buffer would wait for a reader that is not there yet.
    if (size > 64 * 1024)
        return 0;
    const std::string stream(reinterpret_cast<const char*>(data), size);

    // The body decoder alone: a body it takes is the body its fields make.
    if (const std::optional<Fields> fields = decode(stream)) {
        FUZZ_CHECK(encode(*fields).substr(4) == stream);
        checkAnswer(*fields);
    }

    // The stream as the worker's socket delivers it, ended by the worker's exit.
    Pair pair;
    std::size_t sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = ::send(pair.fds[1], stream.data() + sent, stream.size() - sent, 0);
        FUZZ_CHECK(n > 0);
        sent += std::size_t(n);
    }
    ::shutdown(pair.fds[1], SHUT_WR);
    std::string again;
    for (;;) {
        Fields fields;
        const IoOutcome o = readFrame(pair.fds[0], fields, Clock::now() + std::chrono::seconds(5));
        FUZZ_CHECK(o != IoOutcome::TimedOut);
        if (o != IoOutcome::Ok)
            break;
        again += encode(fields);
        FUZZ_CHECK(again.size() <= stream.size() && stream.compare(0, again.size(), again) == 0);
        checkAnswer(fields);
    }
    return 0;
}
