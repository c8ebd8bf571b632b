#pragma once

// Changing some lines of a small line file in place, so that another writer's
// change to the other lines is never put back: the bytes before the first one
// that changes are never written, and the breaks stay as they were. The lines
// are those LineBuffer counts: a break is CR LF, a lone CR or a lone LF.
// Plain C++: the SMB worker runs the same update on its side of the network.

#include <cstddef>
#include <string>
#include <vector>

namespace quendrix::inplace {

// Line index and its new bytes (already in the file's code page).
struct Put {
    int index = 0;
    std::string bytes;
};
using Puts = std::vector<Put>;

struct Span {
    std::size_t start = 0;
    std::size_t length = 0; // without its break
};

// The lines of bytes; endsWithBreak tells that the last break ends the file.
inline std::vector<Span> lineSpans(const std::string& bytes, bool* endsWithBreak = nullptr)
{
    std::vector<Span> spans;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        spans.push_back({start, i - start});
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    const bool remainder = start < bytes.size();
    if (remainder)
        spans.push_back({start, bytes.size() - start});
    if (endsWithBreak)
        *endsWithBreak = !bytes.empty() && !remainder;
    return spans;
}

// The file after the puts, in order. As LineBuffer::put: a line that exists
// is replaced; the line just past the last is added when the file is empty
// or ends with a break (with no break after it); any other line is ignored.
inline std::string applyPuts(std::string bytes, const Puts& puts)
{
    for (const Put& put : puts) {
        bool endsWithBreak = false;
        const std::vector<Span> spans = lineSpans(bytes, &endsWithBreak);
        if (put.index < 0)
            continue;
        const auto index = std::size_t(put.index);
        if (index < spans.size())
            bytes.replace(spans[index].start, spans[index].length, put.bytes);
        else if (index == spans.size() && (bytes.empty() || endsWithBreak))
            bytes += put.bytes;
    }
    return bytes;
}

// One update of a file as it was read: the bytes kept (never written: the
// lines before the first one put), the bytes written after them (that line
// and the rest of the file, as the puts leave it), and the file's length before.
struct Edit {
    std::string head;
    std::string tail;
    std::size_t oldSize = 0;

    // False when no put reaches a line (nothing is written then).
    bool changes() const { return head.size() != oldSize || !tail.empty(); }
    std::size_t newSize() const { return head.size() + tail.size(); }
};

inline Edit editOf(const std::string& read, const Puts& puts)
{
    bool endsWithBreak = false;
    const std::vector<Span> spans = lineSpans(read, &endsWithBreak);
    // Where the first line put begins; a line just past the last begins at the end.
    std::size_t from = read.size();
    for (const Put& put : puts) {
        if (put.index >= 0 && std::size_t(put.index) < spans.size())
            from = std::min(from, spans[std::size_t(put.index)].start);
    }
    const std::string after = applyPuts(read, puts);
    if (from == read.size() && after == read)
        return {read, {}, read.size()};
    return {read.substr(0, from), after.substr(from), read.size()};
}

// How often an update reads the file again because the bytes it keeps
// changed under it before it gives up: another writer that rewrites the
// file more often than that is not one this system shares the file with.
inline constexpr int maxAttempts = 4;

} // namespace quendrix::inplace
