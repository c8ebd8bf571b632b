#pragma once

#include <QList>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace quendrix {

class CircleShape;

// The controls of one station slot of the board; their state is the slot's state.
struct BoardSlot {
    QFrame* panel = nullptr;            // PanelC<i>
    QPushButton* refresh = nullptr;     // BitBtn3 (slot 0), BitBtn5 .. BitBtn15
    QLabel* name = nullptr;             // LabelName<i>
    CircleShape* green = nullptr;       // ShapeGreen<i>
    CircleShape* red = nullptr;         // ShapeRed<i>
    QPushButton* shutDown = nullptr;    // BitBtnStop<i>
    QPushButton* logOff = nullptr;      // BitBtnExit<i>
    QPushButton* closeClient = nullptr; // BitBtnClose<i>
    QFrame* separator = nullptr;
    QRadioButton* games = nullptr;     // RadioButtonG<i>
    QRadioButton* internet = nullptr;  // RadioButtonI<i>
    QComboBox* minutes = nullptr;      // ComboBox<i>
    QPushButton* open = nullptr;       // BitBtnOpen<i>
    QPushButton* timeStop = nullptr;   // BitBtnTimeStop<i>
    QLabel* timeLeftCaption = nullptr; // "الوقت المتبقي"
    QLabel* secondsLeft = nullptr;     // LabelS<i>
    QLabel* colon = nullptr;           // ":"
    QLabel* minutesLeft = nullptr;     // LabelM<i>
    QLabel* minuteCaption = nullptr;   // "دقيقة"

    // The five command buttons, in the order the probe disables them.
    QList<QPushButton*> commandButtons() const
    {
        return {shutDown, logOff, open, closeClient, timeStop};
    }
    // The ten controls card working hides, in the order it hides them.
    QList<QWidget*> timeBlockControls() const;
    // Of those, the labels of the time left, which a card's block shows.
    QList<QWidget*> timeLabels() const;
};

// The reachability light of a slot.
enum class Light { None, Green, Red };

} // namespace quendrix
