#pragma once

#include <QString>

namespace quendrix {

// What the slot handlers read from and show on the board, by slot index, so
// the handlers need no window class.
class SlotView {
public:
    virtual ~SlotView() = default;
    // The name every path of the slot is formed from (LabelName<i>).
    virtual QString stationName(int slot) const = 0;
    // The minutes box text as typed or chosen (ComboBox<i>).
    virtual QString minutesText(int slot) const = 0;
    // Games chosen (RadioButtonG<i>), else internet.
    virtual bool gamesChosen(int slot) const = 0;
    // LabelM<i> and LabelS<i>.
    virtual void showTime(int slot, const QString& minutes, const QString& seconds) = 0;
    // The light: green for reachable, red for not.
    virtual void showReachable(int slot, bool reachable) = 0;
};

} // namespace quendrix
