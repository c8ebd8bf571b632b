/*
 * Stands between the slot handlers and the board's widgets. Reads go to a slot's controls at the
 * moment of the call and nothing is cached, so the answer is what the operator has picked right
 * then. Writes set the time labels and the light.
 */
#include "BoardSlotView.h"

#include "SlotControl.h"
#include "TForm1.h"

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

namespace quendrix {

BoardSlotView::BoardSlotView(TForm1& form)
    : m_form(form)
{
}

QString BoardSlotView::stationName(int slot) const
{
    return m_form.stationName(slot);
}

QString BoardSlotView::minutesText(int slot) const
{
    return m_form.slot(slot).minutes->currentText();
}

bool BoardSlotView::gamesChosen(int slot) const
{
    return m_form.slot(slot).games->isChecked();
}

void BoardSlotView::showTime(int slot, const QString& minutes, const QString& seconds)
{
    m_form.slot(slot).minutesLeft->setText(minutes);
    m_form.slot(slot).secondsLeft->setText(seconds);
}

void BoardSlotView::showReachable(int slot, bool reachable)
{
    // Light::None cannot come from here: false means red, not unlit.
    m_form.setLight(slot, reachable ? Light::Green : Light::Red);
}

void connectSlotButtons(TForm1& board, SlotControl& handlers)
{
    // With the handlers as receiver, Qt drops these connections when either side is destroyed. A
    // second call would run each handler twice per click.
    SlotControl* h = &handlers;
    QObject::connect(&board, &TForm1::openClicked, h, &SlotControl::BitBtnOpenClick);
    QObject::connect(&board, &TForm1::timeStopClicked, h, &SlotControl::BitBtnTimeStopClick);
    QObject::connect(&board, &TForm1::closeClientClicked, h, &SlotControl::BitBtnCloseClick);
    QObject::connect(&board, &TForm1::shutDownClicked, h, &SlotControl::BitBtnStopClick);
    QObject::connect(&board, &TForm1::logOffClicked, h, &SlotControl::BitBtnExitClick);
}

} // namespace quendrix
