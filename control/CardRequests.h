#pragma once

#include "CardDesk.h"
#include "CardRequest.h"
#include "IoResult.h"

#include <QObject>
#include <QSet>
#include <QTimer>

namespace quendrix {

class Share;
class SlotControl;
class SlotView;
class StationPool;

// In card working, the card numbers typed at the stations: once a pollMs,
// each listed station with no block running is asked, on its own queue,
// for a request its answer file does not answer yet; one found is handed to
// the desk, and the answer goes into the station's answer file. The
// stations never write on the counter. A station with a timed block running
// has no login screen, so it is not asked; one with a card block is, for its
// customer's log-off. A poll still waiting for its station gives way to the
// next one, so a silent station costs one request at a time.
class CardRequests : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMs = 1000;

    CardRequests(StationPool& pool, SlotView& view, SlotControl& control, CardDesk& desk,
                 QObject* parent = nullptr);

    // On in card working only. Each listed station gets the card-working
    // marker (its login screen then asks for a card) at its first poll;
    // turned off, the marker goes from every station this run marked.
    void setActive(bool active);
    bool active() const { return m_timer.isActive(); }
    // Timed working: a marker left "1" by a run that stopped in card working
    // (a crash, a power cut) goes back to "0" on these stations (the listed
    // ones), so no login screen asks for a card nobody reads. A marker
    // already "0" is not written. Answered by markerChecked.
    void clearStaleMarkers(const QStringList& stations);
    // Run on the station's queue: rewrites a marker that reads "1".
    static IoResult clearMarker(Share& share, const QString& station);
    // One round now (the timer's, and tests').
    void poll();

    // The station's request not answered yet; success with no data when
    // there is none. Runs on the station's queue.
    static IoResult take(Share& share, const QString& station);
    // One of the files the service made (the answer, the marker), rewritten in place.
    static IoResult put(Share& share, const QString& station, const QString& tail,
                        const QList<LinePut>& lines);

signals:
    // A request was read (number as typed), and its answer written (ok) or not.
    void requestTaken(const QString& station);
    void answerWritten(const QString& station, bool ok);
    // The stale marker check of a station ended (ok: it does not read "1" now).
    void markerChecked(const QString& station, bool ok);

private:
    void taken(const QString& station, const IoResult& result);
    void reply(const QString& station, const QString& id, const CardDesk::Answer& answer);
    void replyWith(const QString& station, const card::Answer& answer);
    void deskAnswered(const QString& station, const CardDesk::Answer& answer);

    StationPool& m_pool;
    SlotView& m_view;
    SlotControl& m_control;
    CardDesk& m_desk;
    QTimer m_timer;
    // The request id each station waits on while its opening is on its way.
    QHash<QString, QString> m_waiting;
    QSet<QString> m_marked;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace quendrix
