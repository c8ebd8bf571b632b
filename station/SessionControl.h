#pragma once

#include <QString>
#include <functional>

namespace quendrix::station {

// Shutting the station down and ending the user's session: systemd-logind in
// the program, a double in tests.
class SessionControl {
public:
    // Called once with an empty text on success, or with the reason it failed.
    using Done = std::function<void(const QString& error)>;

    virtual ~SessionControl() = default;
    virtual void powerOff(Done done) = 0;
    virtual void logOff(Done done) = 0;
};

} // namespace quendrix::station
