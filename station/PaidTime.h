#pragma once

#include <QtGlobal>
#include <optional>

namespace quendrix::station {

// The service's own hold on paid time, so the station locks even when the
// counter's writes stop coming (the network down, the counter crashed): it
// counts down from the last time left the counter wrote, and gives up on a
// counter that has written nothing new for silenceMs. The counter stays the
// truth: each new value it writes sets the count again.
class PaidTime {
public:
    enum class State {
        Closed,        // line 5 is not "1"
        Running,       // open, the time not used up, the counter heard lately
        TimeUp,        // the last time written has run out on the station's clock
        CounterSilent, // open, but nothing new written for silenceMs
    };

    explicit PaidTime(qint64 silenceMs);

    // Line 5 turned "1" (true) or anything else.
    void opened(bool open, qint64 nowMs);
    // The counter wrote a new time left (unknown right after an opening,
    // while the lines still hold the last block's).
    void timeWritten(std::optional<int> seconds, qint64 nowMs);

    State state(qint64 nowMs) const;
    qint64 silenceMs() const { return m_silenceMs; }

private:
    qint64 m_silenceMs;
    bool m_open = false;
    qint64 m_lastWriteMs = 0;
    std::optional<qint64> m_endMs;
};

} // namespace quendrix::station
