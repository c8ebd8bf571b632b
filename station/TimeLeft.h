#pragma once

#include <QtGlobal>
#include <optional>

namespace quendrix::station {

// The time the time window shows. It follows the seconds the server writes,
// but counts down by itself at most one second per step of the station's own
// clock, so writes that arrive in pairs (a slow share, a mount seen only by
// the poll) still give an even count. It never shows less than the server's
// last value: a server that stops counting is never overtaken. A value above
// the one shown (a new block) or far below it is taken at once.
class TimeLeft {
public:
    // A little under a second, so steps land on the server's own writes
    // instead of drifting behind them.
    static constexpr qint64 stepMs = 900;
    // Further below than this, the count jumps instead of catching up.
    static constexpr int maxLagSeconds = 2;

    void serverWrote(std::optional<int> seconds, qint64 nowMs);
    // Takes the due step, if any. Returns the ms until the next one, or -1
    // when the count has caught up with the server.
    qint64 advance(qint64 nowMs);

    std::optional<int> shown() const { return m_shown; }

private:
    std::optional<int> m_server;
    std::optional<int> m_shown;
    qint64 m_lastStepMs = 0;
};

// The notice due when the shown time passes from `before` to `after`:
// 5 or 1 (minutes), or 0. Only a count that crosses the mark gives one.
int noticeMinutes(std::optional<int> before, std::optional<int> after);

} // namespace quendrix::station
