#pragma once

#include "CommandState.h"
#include "Paths.h"
#include "StationFeed.h"

#include <QString>
#include <optional>

namespace quendrix::station {

class SessionControl;

// The station's side of the command file: reads it, says whether the station
// is locked and how much time is left, and carries out the server's orders,
// each only after its line has been set back to "0". It keeps the connection
// marker in place. It never writes lines 5 to 7. No widgets: the windows
// follow its signals.
class Station : public StationFeed {
    Q_OBJECT
public:
    Station(const DrivePaths& drive, SessionControl& session, QObject* parent = nullptr);

    // Writes the connection marker and reads the file a first time.
    void start();
    // Reads the file and acts on it; puts the marker back if it went missing.
    void check();
    // A clean close: the marker goes, so the server sees the station unprotected.
    void finish();

    bool locked() const { return !m_state.open; }
    // Unknown also while the time lines still hold what the previous block left.
    std::optional<int> secondsLeft() const { return m_seconds; }
    const CommandState& state() const { return m_state; }

    QString commandPath() const { return m_commandPath; }
    QString markerPath() const { return m_markerPath; }

private:
    enum class Order { ShutDown, LogOff, Close };
    enum class Clearing { Cleared, Changed, Failed };

    void keepMarker();
    // Sets the order lines back to "0" and saves, unless the file changed
    // since bytesRead (read it again) or the save fails (reported).
    Clearing clearOrders(const QByteArray& bytesRead);
    void carryOut(QList<Order> orders);
    void apply(const CommandState& state);
    // lastSame: where a problem met at every check is remembered, so it is
    // told once; null for one that is told each time.
    void report(const QString& text, const QString& detail, QString* lastSame = nullptr);

    SessionControl& m_session;
    QString m_commandPath;
    QString m_commandWindows;
    QString m_markerPath;
    QString m_markerWindows;
    CommandState m_state;
    std::optional<int> m_seconds;
    // Time left the file held when a block opened: the last block's leftover.
    std::optional<int> m_staleSeconds;
    bool m_checked = false;
    bool m_finished = false;
    QString m_markerProblem;
    QString m_orderProblem;
};

} // namespace quendrix::station
