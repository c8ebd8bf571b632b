#pragma once

// Where the time of one station request goes, stage by stage. A switch for
// the benchmarks (QUENDRIX_STAGE_TIMES=1 in the environment, read once);
// off in the programs, where a mark costs one test of a flag. Plain C++: the
// SMB worker marks its own stages and sends them back with its answer.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace quendrix::stages {

// The system's monotonic clock, the same in every process of the machine.
using Clock = std::chrono::steady_clock;

struct Mark {
    std::string name;
    Clock::time_point at;
};
using Marks = std::vector<Mark>;

inline bool on()
{
    static const bool enabled = [] {
        const char* v = std::getenv("QUENDRIX_STAGE_TIMES");
        return v && *v && std::string(v) != "0";
    }();
    return enabled;
}

// The marks of the request the calling thread runs.
inline Marks& threadMarks()
{
    thread_local Marks marks;
    return marks;
}

inline void mark(const char* name, Clock::time_point at = Clock::now())
{
    if (on())
        threadMarks().push_back({name, at});
}

inline Marks take()
{
    Marks out;
    out.swap(threadMarks());
    return out;
}

// Marks as one text field, "nanoseconds name" a line, for the worker's answer.
inline std::string encode(const Marks& marks)
{
    std::string out;
    for (const Mark& m : marks)
        out += std::to_string(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(m.at.time_since_epoch())
                       .count()) +
               ' ' + m.name + '\n';
    return out;
}

inline void decodeInto(const std::string& field, Marks& into)
{
    std::size_t at = 0;
    while (at < field.size()) {
        const std::size_t end = std::min(field.find('\n', at), field.size());
        const std::size_t space = field.find(' ', at);
        if (space != std::string::npos && space < end) {
            char* stop = nullptr;
            const long long ns = std::strtoll(field.c_str() + at, &stop, 10);
            if (stop == field.c_str() + space)
                into.push_back({field.substr(space + 1, end - space - 1),
                                Clock::time_point(std::chrono::nanoseconds(ns))});
        }
        at = end + 1;
    }
}

// Where finished records go: the benchmark sets one. kind names the request
// ("tick", "job", "prestart", "listed"); the marks are in time order.
using Sink = std::function<void(const std::string& kind, const Marks& marks)>;

struct SinkSlot {
    std::mutex mutex;
    Sink sink;
};
inline SinkSlot& sinkSlot()
{
    static SinkSlot slot;
    return slot;
}

inline void setSink(Sink sink)
{
    std::lock_guard lock(sinkSlot().mutex);
    sinkSlot().sink = std::move(sink);
}

inline void report(const std::string& kind, Marks marks)
{
    if (!on() || marks.empty())
        return;
    std::stable_sort(marks.begin(), marks.end(),
                     [](const Mark& a, const Mark& b) { return a.at < b.at; });
    std::lock_guard lock(sinkSlot().mutex);
    if (sinkSlot().sink)
        sinkSlot().sink(kind, marks);
}

} // namespace quendrix::stages
