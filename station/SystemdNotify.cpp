/*
 * Sends readiness, status text and watchdog keep-alives to systemd; the keep-alives need a running
 * Qt event loop.
 */
#include "SystemdNotify.h"

#include <systemd/sd-daemon.h>

namespace quendrix::station {

SystemdNotify::SystemdNotify(QObject* parent)
    : QObject(parent)
{
    uint64_t usec = 0;
    // usec is in microseconds, so dividing by 2000 gives half the period in milliseconds: 30000000
    // becomes 15000.
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        // Twice per period, as systemd advises.
        m_watchdog.setInterval(int(std::max<uint64_t>(usec / 2000, 1)));
        connect(&m_watchdog, &QTimer::timeout, this, [] { sd_notify(0, "WATCHDOG=1"); });
        m_watchdog.start();
    }
}

void SystemdNotify::ready(const QString& status)
{
    sd_notify(0, ("READY=1\nSTATUS=" + status.toUtf8()).constData());
}

void SystemdNotify::status(const QString& status)
{
    sd_notify(0, ("STATUS=" + status.toUtf8()).constData());
}

} // namespace quendrix::station
