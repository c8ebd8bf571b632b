#include "SlotTimers.h"

#include "Clock.h"

#include <QTimer>
#include <algorithm>

namespace quendrix {

SlotTimers::SlotTimers(QObject* owner, const Clock& clock, int slotTotal)
    : QObject(owner)
    , m_clock(clock)
    , m_timers(slotTotal)
    , m_plans(slotTotal)
{
    for (int i = 0; i < slotTotal; ++i) {
        auto* t = new QTimer(owner);
        t->setObjectName(QStringLiteral("Timer%1").arg(i));
        t->setTimerType(Qt::PreciseTimer);
        t->setInterval(intervalMs);
        // Each wake-up is set from the plan, not from the previous wake-up.
        t->setSingleShot(true);
        connect(t, &QTimer::timeout, this, [this, i] { fire(i); });
        m_timers.at(i) = t;
        m_plans.at(i) = TickPlan(intervalMs);
    }
}

void SlotTimers::start(int slot)
{
    TickPlan& plan = m_plans.at(slot);
    if (plan.started())
        return; // a running timer keeps its rhythm
    const qint64 now = m_clock.steadyMs();
    plan.start(now);
    m_timers.at(slot)->start(int(plan.msUntilNext(now)));
}

void SlotTimers::startIn(int slot, int firstTickMs)
{
    TickPlan& plan = m_plans.at(slot);
    if (plan.started())
        return; // a running timer keeps its rhythm
    const int first = std::clamp(firstTickMs, 0, intervalMs);
    const qint64 now = m_clock.steadyMs();
    // Placed as if started one period before the first tick falls due.
    plan.start(now - (intervalMs - first));
    m_timers.at(slot)->start(int(plan.msUntilNext(now)));
}

void SlotTimers::stop(int slot)
{
    m_plans.at(slot).stop();
    m_timers.at(slot)->stop();
}

bool SlotTimers::isActive(int slot) const
{
    return m_plans.at(slot).started();
}

void SlotTimers::fire(int slot)
{
    TickPlan& plan = m_plans.at(slot);
    for (int due = plan.takeDue(m_clock.steadyMs()); due > 0 && plan.started(); --due)
        emit ticked(slot);
    // A tick may have stopped the slot (end of time, a failure), or stopped
    // and started it again: then it has its own fresh plan and timer.
    if (plan.started() && !m_timers.at(slot)->isActive())
        m_timers.at(slot)->start(int(plan.msUntilNext(m_clock.steadyMs())));
}

} // namespace quendrix
