/*
 * Ties one board to its slot handlers: button clicks and timer ticks go in, and the handlers act
 * through the board view, the booking and the timers. The handlers hold on to the other members,
 * so those must be built before them, and the tools window must be alive while timers() is used.
 */
#include "TimeBlocks.h"

#include "SlotCount.h"
#include "SlotTimers.h"
#include "TForm1.h"
#include "TFormControl.h"
#include "TFormTools.h"

namespace quendrix {

TimeBlocks::TimeBlocks(TForm1& board, TFormTools& tools, TFormControl& control, StationPool& pool,
                       ChargeBooking& booking, const RegionalSettings& regional, const Clock& clock,
                       Messages& messages, QObject* parent)
    : QObject(parent)
    , m_view(board)
    , m_booking(booking, regional, clock,
                [&tariffs = control.tariffsInForce()](bool games) { return tariffs.of(games); })
    , m_timers(new SlotTimers(&tools, clock, board.slotCount()))
    , m_handlers(m_view, *m_timers, pool, m_booking, BoundMessages(messages, &board), nullptr,
                 board.slotCount())
{
    connectSlotButtons(board, m_handlers);
    connect(m_timers.data(), &SlotTimers::ticked, &m_handlers, &SlotControl::TimerTimer);
}

// The timers belong to the tools window; they must not tick into handlers that are gone.
TimeBlocks::~TimeBlocks()
{
    // The pointer clears itself if the tools window went first and took the timers with it.
    if (!m_timers)
        return;
    m_timers->disconnect(&m_handlers);
    for (int i = 0; i < m_timers->slotCount(); ++i)
        m_timers->stop(i);
}

} // namespace quendrix
