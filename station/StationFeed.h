#pragma once

#include <QObject>
#include <QString>
#include <optional>

namespace quendrix::station {

// What the session program follows: the station's state as the command
// file's reader makes it out. The service's Station is one; the session
// program's link to the service is another.
class StationFeed : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void lockChanged(bool locked);
    void timeChanged(std::optional<int> secondsLeft);
    // text: the Arabic sentence shown to the customer; the log gets the detail.
    void failed(const QString& text);
    void logLine(const QString& line);
    void closeRequested();
};

} // namespace quendrix::station
