#pragma once

#include "Countdown.h"
#include "CountdownEvent.h"
#include "IoResult.h"

#include <QObject>
#include <array>

namespace quendrix {

class BlockBooking;
class CommandFile;
class Messages;
class SlotView;
class StationPool;
class TickSource;

// The handlers of every station slot: opening a time block, the countdown's
// tick, the time stop and the three orders. Each family is written once and
// takes the slot. Every write to a station goes through the station's own
// queue, so no handler waits on the network: results come back later on this
// thread and decide the light, the countdown's failure or the message.
class SlotControl : public QObject {
    Q_OBJECT
public:
    static constexpr int slotCount = 12;
    // Command file lines of the orders and the open flag.
    static constexpr int closeLine = 0;
    static constexpr int shutDownLine = 2;
    static constexpr int logOffLine = 3;
    static constexpr int openFlagLine = 5;

    SlotControl(SlotView& view, TickSource& ticks, StationPool& pool, BlockBooking& booking,
                Messages& messages, QObject* parent = nullptr);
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
    void resumeBlock(int slot, int minutes, int seconds, bool wrap);

    const Countdown& countdown(int slot) const { return m_countdowns.at(slot); }
    // Writes to stations whose answer has not come yet.
    int writesPending() const { return m_pending; }

signals:
    void countdownChanged(const quendrix::CountdownEvent& event);
    // After each answer of a station has been handled (for tests and the journal).
    void stationAnswered(int slot, bool ok);
    // An order (closeLine, shutDownLine or logOffLine) is on its way to station.
    void orderGiven(int slot, const QString& station, int line);

private:
    void order(int slot, int line);
    void publishTick(int slot, const QString& station, const Countdown::Tick& tick);
    void endOfTime(int slot, const QString& station);
    void tickFailed(int slot, quint64 block);
    void showCountdown(int slot);
    void emitEvent(CountdownEvent::Kind kind, int slot, const QString& station,
                   int blockMinutes = 0);
    // Queues a request for a station; done runs here unless this object is gone.
    void submit(int slot, const QString& station, std::function<IoResult(class Share&)> job,
                std::function<void(const IoResult&)> done, const QString& replaceKey = {});

    SlotView& m_view;
    TickSource& m_ticks;
    StationPool& m_pool;
    BlockBooking& m_booking;
    Messages& m_messages;
    std::array<Countdown, slotCount> m_countdowns;
    // Bumped by every opening, so a late answer of an earlier block cannot stop this one.
    std::array<quint64, slotCount> m_block{};
    int m_pending = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace quendrix
