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
// stations never write on the counter. A station with a block running has no login
// screen, so it is not asked; a poll still waiting for its station gives
// way to the next one, so a silent station costs one request at a time.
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

private:
    void taken(const QString& station, const IoResult& result);
    void reply(const QString& station, const QString& id, const CardDesk::Answer& answer);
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
