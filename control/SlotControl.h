#pragma once

#include "BlockBooking.h"
#include "Countdown.h"
#include "CountdownEvent.h"
#include "IoResult.h"
#include "Messages.h"
#include "SlotCount.h"
#include "StationDues.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <functional>
#include <vector>

namespace quendrix {

class Share;
class SlotView;
class StationPool;
class TickSource;

// The handlers of every station slot: opening a time block, the countdown's
// tick, the time stop and the three orders. Each family is written once and
// takes the slot. Every write to a station goes through the station's own
// queue, so no handler waits on the network: results come back later on this
// thread and decide the light, the countdown's failure or the message.
//
// Takings follow what the stations really did: a block is booked once its
// station confirmed line 5 "1"; an opening whose outcome is unknown is
// settled by reading the flag back and closing the station, unless a booked
// block of this server holds it open anyway.
class SlotControl : public QObject {
    Q_OBJECT
public:
    // slotTotal: how many the board has (0 to slotTotal - 1).
    SlotControl(SlotView& view, TickSource& ticks, StationPool& pool, BlockBooking& booking,
                BoundMessages messages, QObject* parent = nullptr,
                int slotTotal = defaultSlotCount);
    ~SlotControl() override;

    void BitBtnOpenClick(int slot);
    // One tick of the slot's countdown (Timer<i>Timer).
    void TimerTimer(int slot);
    void BitBtnTimeStopClick(int slot);
    void BitBtnCloseClick(int slot);
    void BitBtnStopClick(int slot);
    void BitBtnExitClick(int slot);

    // Carries on a block from a known point without writing to the station or
    // booking: the countdown runs from minutes, seconds and wrap.
    // card: the prepaid card the block counts down, 0 for a paid block.
    void resumeBlock(int slot, int minutes, int seconds, bool wrap, qint64 card = 0);
    // Opens a block a prepaid card pays for: as the open button does, with
    // the card's minutes and kind, and nothing booked. Its events carry card.
    void openPrepaid(int slot, int minutes, bool games, qint64 card);
    // Hears every change before anyone connected to countdownChanged does:
    // the card's minutes are written before the journal lets the block go.
    void setBeforeEvent(std::function<void(const CountdownEvent&)> hook)
    {
        m_beforeEvent = std::move(hook);
    }
    qint64 card(int slot) const { return m_card.at(slot); }
    // A booked block of an earlier run keeps station open on slot (its
    // countdown stopped by a failure): an unknown opening there undoes
    // nothing, and its time stop owes a "0".
    void holdOpen(int slot, const QString& station) { m_dues.holdOpen(slot, station); }
    // What an earlier run left owed to the stations, taken up at start; then,
    // once the journal holds it, written (see StationDues).
    void takeUpCloses(const QList<PendingClose>& closes) { m_dues.takeUp(closes); }
    void writeOwedCloses(const StationDues::CloseReport& report) { m_dues.writeOwed(report); }
    // No message boxes from now on (the program is ending).
    void silence() { m_silent = true; }

    const Countdown& countdown(int slot) const { return m_countdowns.at(slot); }
    int slotCount() const { return int(m_countdowns.size()); }
    // What the server holds on and owes each station, as decided there.
    const StationDues& dues() const { return m_dues; }

signals:
    void countdownChanged(const quendrix::CountdownEvent& event);
    // After each answer of a station has been handled (for tests and the journal).
    void stationAnswered(int slot, bool ok);
    // An order (closeLine, shutDownLine or logOffLine) is on its way to station.
    void orderGiven(int slot, const QString& station, int line);

private:
    struct Answers {
        std::function<void(const IoResult&)> done;
        std::function<void(const IoResult&)> late; // the real end of an Unknown
        QString replaceKey;
        bool mustWrite = false;
    };
    void order(int slot, int line);
    void startBlock(const OpenedBlock& opening);
    void opened(int slot, quint64 block, const OpenedBlock& opening, const IoResult& written);
    // Tells the ledger, the countdown and the events what an opening's answer decided.
    void reportOpening(int slot, quint64 block, const OpenedBlock& opening, const IoResult& written,
                       const StationDues::OpeningVerdict& verdict);
    void publishTick(int slot, const QString& station, const Countdown::Tick& tick);
    void endOfTime(int slot, const QString& station);
    // An end or a time stop has been answered; flagWritten: line 5 "0" is there.
    void closed(int slot, quint64 block, const QString& station, bool flagWritten);
    void tickFailed(int slot, quint64 block);
    void stationLost(const QString& station);
    void settledByReading(const QString& station, bool wasOpen);
    void showCountdown(int slot);
    void emitEvent(CountdownEvent event);
    // Not named event(): that would hide QObject::event.
    CountdownEvent countdownEvent(CountdownEvent::Kind kind, int slot,
                                  const QString& station) const;
    void say(const QString& text);
    // Queues a request for a station; its answers run here unless this object is gone.
    void submit(int slot, const QString& station, std::function<IoResult(Share&)> job,
                Answers answers);

    SlotView& m_view;
    TickSource& m_ticks;
    StationPool& m_pool;
    BlockBooking& m_booking;
    BoundMessages m_messages;
    std::vector<Countdown> m_countdowns;
    // Bumped by every opening, so a late answer of an earlier block cannot stop this one.
    std::vector<quint64> m_block;
    // The prepaid card each slot's block counts down, 0 for a paid block.
    std::vector<qint64> m_card;
    std::function<void(const CountdownEvent&)> m_beforeEvent;
    // Decides what the server holds on and owes each station: openings on
    // their way, booked blocks holding it open, unknown openings being
    // undone, closes. This class reports to it and tells what follows.
    StationDues m_dues;
    bool m_silent = false;
    std::shared_ptr<bool> m_alive;
};

} // namespace quendrix
