#pragma once

#include "BoardSlot.h"
#include "RegistrySlots.h"
#include "SlotCount.h"

#include <QWidget>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;

namespace quendrix {

// The station board: a slot per station, the top row and the column headers.
// It only shows state and forwards clicks; the handlers live elsewhere.
//
// Up to twelve slots the board is the fixed window it always was. Beyond
// twelve the slots scroll under the column headers, which stay put, and the
// window grows as tall as the operator pulls it: every slot stays the same
// widget, its lights always in the same column, so a glance down the list
// (or a turn of the wheel) finds a red one; pages would hide a change on
// another page behind a button.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedSlots = 12; // a board this size or smaller does not scroll

    explicit TForm1(int slotTotal = defaultSlotCount, QWidget* parent = nullptr);

    int slotCount() const { return int(m_slots.size()); }
    const BoardSlot& slot(int i) const { return m_slots.at(i); }
    // The area the slots scroll in; null on a board that does not scroll.
    QScrollArea* slotScroll() const { return m_scroll; }

    // Shows the slot's panel with the station name in its name label.
    void showListed(int i, const QString& stationName);
    // The name every path of the slot is formed from, read back from the label.
    QString stationName(int i) const;
    void setLight(int i, Light light);
    Light light(int i) const;
    void setCommandsEnabled(int i, bool enabled);
    // Card working: Label8, then the ten time-block controls of each slot in turn.
    void hideTimeBlockControls();
    // Card working: the slot's time-left labels while a card's block runs
    // there, read only (its open and stop controls stay hidden).
    void showTimeLabels(int i, bool shown);
    // The stations made to wait after wrong card numbers: their names in red,
    // the reason in the name's tool tip.
    void showCardWaits(const QStringList& waiting);
    // Whether head office has every row: a line left of the top buttons, the
    // gist of a failure under it and the whole reason in its tool tip.
    // Hidden without a head office.
    void showHeadOffice(const QString& line, const QString& gist, const QString& reason);

    QPushButton* BitBtn1 = nullptr; // card program
    QPushButton* BitBtn4 = nullptr; // central control
    QPushButton* BitBtn2 = nullptr; // refresh all
    QFrame* Panel2 = nullptr;
    QLabel* Label5 = nullptr;  // "اسم الجهاز"
    QLabel* Label6 = nullptr;  // "الحالة"
    QLabel* Label10 = nullptr; // "التحكم بالجهاز"
    QLabel* Label8 = nullptr;  // "تشغيل/دقيقة"
    QLabel* HeadOffice = nullptr;

signals:
    void shown(); // FormShow
    void cardProgramClicked();
    void centralControlClicked();
    void refreshAllClicked();
    void slotRefreshClicked(int slot);
    void shutDownClicked(int slot);
    void logOffClicked(int slot);
    void closeClientClicked(int slot);
    void openClicked(int slot);
    // The stop-time button, pressed by hand or by Esc.
    void timeStopClicked(int slot);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildTopRow();
    void buildSlot(int i);
    void placeSlots();
    void placeScroll();

    std::vector<BoardSlot> m_slots;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_slotList = nullptr; // the slots' parent while they scroll
};

} // namespace quendrix
