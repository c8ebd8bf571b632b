/*
 * Measures milliseconds since construction and pauses by putting the calling thread to sleep.
 */
#include "WaitClock.h"

#include <QThread>

namespace quendrix::picker {

SteadyWaitClock::SteadyWaitClock()
{
    m_timer.start();
}

qint64 SteadyWaitClock::elapsedMs() const
{
    return m_timer.elapsed();
}

void SteadyWaitClock::pause(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}

} // namespace quendrix::picker
