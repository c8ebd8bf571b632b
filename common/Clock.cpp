/*
 * Reads the system's date and time, shifted by a fixed offset, and a steady clock that the offset
 * never touches.
 */
#include "Clock.h"

#include <chrono>
#include <thread>

namespace quendrix {

SystemClock::SystemClock(qint64 offsetMs)
    : m_offsetMs(offsetMs)
{
}

// The constructor does not call this; a caller passes the result in. An unset or unreadable
// variable gives 0, no shift.
qint64 SystemClock::offsetFromEnvironment()
{
    bool ok = false;
    const qint64 ms = qEnvironmentVariable("QUENDRIX_TEST_CLOCK_OFFSET_MS").toLongLong(&ok);
    return ok ? ms : 0;
}

QDateTime SystemClock::now() const
{
    const QDateTime t = QDateTime::currentDateTime();
    return m_offsetMs == 0 ? t : t.addMSecs(m_offsetMs);
}

qint64 SystemClock::steadyMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::pause(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace quendrix
