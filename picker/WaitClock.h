#pragma once

#include <QElapsedTimer>

namespace quendrix::picker {

// Time for a wait that polls: how long it has run and a pause between tries.
// Tests drive it by hand.
class WaitClock {
public:
    virtual ~WaitClock() = default;
    virtual qint64 elapsedMs() const = 0;
    virtual void pause(int ms) = 0;
};

class SteadyWaitClock : public WaitClock {
public:
    SteadyWaitClock();
    qint64 elapsedMs() const override;
    void pause(int ms) override;

private:
    QElapsedTimer m_timer;
};

} // namespace quendrix::picker
