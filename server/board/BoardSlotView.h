#pragma once

#include "SlotView.h"

namespace quendrix {

class SlotControl;
class TForm1;

// The slot handlers' view of the board's slot controls.
class BoardSlotView : public SlotView {
public:
    explicit BoardSlotView(TForm1& form);

    QString stationName(int slot) const override;
    QString minutesText(int slot) const override;
    bool gamesChosen(int slot) const override;
    void showTime(int slot, const QString& minutes, const QString& seconds) override;
    void showReachable(int slot, bool reachable) override;

private:
    TForm1& m_form;
};

// The board's per-slot buttons to the slot handlers, one family each.
void connectSlotButtons(TForm1& board, SlotControl& handlers);

} // namespace quendrix
