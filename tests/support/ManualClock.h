#pragma once

#include "Clock.h"

#include <functional>

namespace quendrix::test {

// Time that moves only when the test moves it. A pause moves it on at once
// and may run a step of "another station".
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(10, 0)))
        : m_now(std::move(start))
    {
    }
    QDateTime now() const override { return m_now; }
    qint64 steadyMs() const override { return m_steadyMs; }
    void pause(int ms) override
    {
        advanceMs(ms);
        ++m_pauses;
        if (onPause)
            onPause();
    }

    // Sets the date and time only: steady time never goes back.
    void set(const QDateTime& t) { m_now = t; }
    void advanceMs(qint64 ms)
    {
        m_now = m_now.addMSecs(ms);
        m_steadyMs += ms;
    }
    void advanceSecs(qint64 s) { advanceMs(s * 1000); }
    int pauses() const { return m_pauses; }

    std::function<void()> onPause;

private:
    QDateTime m_now;
    qint64 m_steadyMs = 0;
    int m_pauses = 0;
};

} // namespace quendrix::test
