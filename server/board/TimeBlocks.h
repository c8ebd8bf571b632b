#pragma once

#include "BoardSlotView.h"
#include "LedgerBooking.h"
#include "SlotControl.h"
#include "SlotTimers.h"

#include <QObject>
#include <QPointer>

namespace quendrix {

class ChargeBooking;
class Clock;
class Messages;
class RegionalSettings;
class StationPool;
class TForm1;
class TFormControl;
class TFormTools;

// Connects the board's per-slot buttons and the tools window's timers to the
// slot handlers: opening, the countdown, the time stop and the orders.
class TimeBlocks : public QObject {
    Q_OBJECT
public:
    TimeBlocks(TForm1& board, TFormTools& tools, TFormControl& control, StationPool& pool,
               ChargeBooking& booking, const RegionalSettings& regional, const Clock& clock,
               Messages& messages, QObject* parent = nullptr);
    ~TimeBlocks() override;

    SlotControl& handlers() { return m_handlers; }
    SlotTimers& timers() { return *m_timers; }

private:
    BoardSlotView m_view;
    LedgerBooking m_booking;
    QPointer<SlotTimers> m_timers; // owned by the tools window
    SlotControl m_handlers;
};

} // namespace quendrix
