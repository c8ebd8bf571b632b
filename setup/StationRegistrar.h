#pragma once

#include "IoResult.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "RegistryLock.h"

#include <functional>

namespace quendrix {
class Clock;
class Share;
} // namespace quendrix

namespace quendrix::picker {

// Registers this station with a server: appends its name to the server's
// station registry and records the server in the local server choice file.
class StationRegistrar {
public:
    StationRegistrar(Share& share, DrivePaths drive, std::function<QString()> computerName,
                     Clock& clock, LockTiming timing = {});

    // Steps 1 to 7 of a register with serverName ("\\NAME"), stopping at the
    // first failure; lastError() then tells what failed. The registry is
    // extended at most once per server for the life of this object, so a
    // press repeated after a later step failed does not list the station twice.
    bool registerWith(const QString& serverName);
    const QString& lastError() const { return m_error; }
    // The last failure was the server refusing this station's account.
    bool lastDenied() const { return m_denied; }

    // The station registry, as loaded and extended.
    LineBuffer Memo1;
    // The server choice file.
    LineBuffer Memo2{QByteArrayLiteral("Memo2\r\n")};

private:
    bool run(const QString& serverName);
    bool extendRegistry(const QString& serverName);
    bool fail(QString why, bool denied = false);
    bool fail(const IoResult& result) { return fail(result.error, result.denied); }

    Share& m_share;
    DrivePaths m_drive;
    std::function<QString()> m_computerName;
    Clock& m_clock;
    LockTiming m_timing;
    QString m_extended;
    QString m_error;
    bool m_denied = false;
};

// A name that fits the 15 characters of a computer name and names nothing but
// one computer in a path.
bool isComputerName(const QString& name);

} // namespace quendrix::picker
