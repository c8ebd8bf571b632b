#pragma once

#include <QDateTime>

namespace quendrix {

// Time comes from here, so tests can set it: the date and time of day (what
// the ledger, the journal and the cards record) and steady milliseconds (what
// ticks and waits are measured in), which only go forward whatever happens to
// the date and time.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    // Milliseconds from a fixed, arbitrary start.
    virtual qint64 steadyMs() const = 0;
    // Lets ms of steady time pass: a pause between two tries.
    virtual void pause(int ms) = 0;
};

// The system's clocks. Only tests move the date and time, by a fixed offset
// (QUENDRIX_TEST_CLOCK_OFFSET_MS, milliseconds, may be negative): it lets a
// test start the server "30 seconds later" without waiting for them.
class SystemClock : public Clock {
public:
    explicit SystemClock(qint64 offsetMs = 0);
    static qint64 offsetFromEnvironment();

    QDateTime now() const override;
    qint64 steadyMs() const override;
    void pause(int ms) override;

private:
    qint64 m_offsetMs;
};

} // namespace quendrix
