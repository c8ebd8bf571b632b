#pragma once

#include <QElapsedTimer>

namespace quendrix {

// Milliseconds that only ever go forward, for scheduling ticks; tests set them.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual qint64 msecs() const = 0;
};

class SteadyClock : public MonotonicClock {
public:
    SteadyClock() { m_timer.start(); }
    qint64 msecs() const override { return m_timer.elapsed(); }

private:
    QElapsedTimer m_timer;
};

class ManualMonotonicClock : public MonotonicClock {
public:
    qint64 msecs() const override { return m_now; }
    void advance(qint64 ms) { m_now += ms; }

private:
    qint64 m_now = 0;
};

} // namespace quendrix
