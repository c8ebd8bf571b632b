#pragma once

#include "Clock.h"

namespace quendrix {

// The system's clock moved by a fixed offset. Only tests set an offset: it
// lets a test start the server "30 seconds later" without waiting for them
// (QUENDRIX_TEST_CLOCK_OFFSET_MS, milliseconds, may be negative).
class OffsetClock : public Clock {
public:
    explicit OffsetClock(qint64 offsetMs = 0)
        : m_offsetMs(offsetMs)
    {
    }
    static qint64 offsetFromEnvironment()
    {
        bool ok = false;
        const qint64 ms = qEnvironmentVariable("QUENDRIX_TEST_CLOCK_OFFSET_MS").toLongLong(&ok);
        return ok ? ms : 0;
    }
    QDateTime now() const override { return QDateTime::currentDateTime().addMSecs(m_offsetMs); }
    qint64 offsetMs() const { return m_offsetMs; }

private:
    qint64 m_offsetMs;
};

} // namespace quendrix
