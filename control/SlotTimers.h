#pragma once

#include "SlotCount.h"
#include "TickPlan.h"
#include "TickSource.h"

#include <QObject>
#include <vector>

class QTimer;

namespace quendrix {

class Clock;

// The countdown timers Timer0, Timer1, ..., one per slot (precise, 1000 ms). Each
// slot's ticks are placed from the instant it was started, in steady time,
// so they do not drift however long the program runs; a tick held up
// by a busy thread is made up on the next wake-up.
class SlotTimers : public QObject, public TickSource {
    Q_OBJECT
public:
    static constexpr int intervalMs = 1000;

    // The timers become children of owner (the tools window) with their names.
    SlotTimers(QObject* owner, const Clock& clock, int slotTotal = defaultSlotCount);

    void start(int slot) override;
    void stop(int slot) override;
    void startIn(int slot, int firstTickMs) override;
    bool isActive(int slot) const override;

    QTimer* timer(int slot) const { return m_timers.at(slot); }
    int slotCount() const { return int(m_timers.size()); }

signals:
    // One tick of the slot; several in a row when ticks were held up.
    void ticked(int slot);

private:
    void fire(int slot);

    const Clock& m_clock;
    std::vector<QTimer*> m_timers;
    std::vector<TickPlan> m_plans;
};

} // namespace quendrix
