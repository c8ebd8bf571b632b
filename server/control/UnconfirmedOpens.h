#pragma once

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>

namespace quendrix {

class StationPool;

// Stations that a request may have opened without anyone knowing: an opening
// whose outcome is unknown (it was running when its time was up, or the
// server stopped before the answer came). Nothing was booked for it, so the
// station must not stay open: its open flag is read back and, when it reads
// "1", set to "0". A station that does not answer is tried again every half
// station time-out until it does.
class UnconfirmedOpens : public QObject {
    Q_OBJECT
public:
    // What the server itself holds on a station at the moment of an attempt.
    enum class Hold {
        Free,    // nothing: the flag must read "0"
        Pending, // an opening is on its way: wait for its answer
        Held,    // a booked block of this server keeps it open: nothing to undo
    };
    using HoldOf = std::function<Hold(const QString& station)>;

    UnconfirmedOpens(StationPool& pool, HoldOf holdOf, QObject* parent = nullptr);

    // Starts settling station now (and again at every retry until it answers).
    void add(const QString& station);
    // A confirmed opening or closing settled it: no more attempts.
    void drop(const QString& station);
    // Tries at once (a late answer came), unless an attempt is on its way.
    void tryNow(const QString& station);
    bool contains(const QString& station) const { return m_stations.contains(station); }
    int count() const { return int(m_stations.size()); }

signals:
    // A station is to be settled from now on (it owes a line 5 "0").
    void added(const QString& station);
    // It is settled: closed, or open because of a booked block; nothing is owed.
    void settled(const QString& station);
    // The station answered and is closed now; wasOpen: it was found open
    // (opened after all) and its flag was set to "0". Follows settled.
    void resolved(const QString& station, bool wasOpen);

private:
    void attempt(const QString& station);
    void attemptAll();

    StationPool& m_pool;
    HoldOf m_holdOf;
    QHash<QString, bool> m_stations; // station -> an attempt is on its way
    QTimer m_retry;
};

} // namespace quendrix
