#pragma once

#include "BoardSlot.h"
#include "RegistrySlots.h"

#include <QWidget>
#include <array>

class QFrame;
class QLabel;
class QPushButton;

namespace quendrix {

// The station board: twelve slots, the top row and the column headers. It
// only shows state and forwards clicks; the handlers live elsewhere.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);

    const BoardSlot& slot(int i) const { return m_slots.at(i); }

    // Shows the slot's panel with the station name in its name label.
    void showListed(int i, const QString& stationName);
    // The name every path of the slot is formed from, read back from the label.
    QString stationName(int i) const;
    void setLight(int i, Light light);
    Light light(int i) const;
    void setCommandsEnabled(int i, bool enabled);
    // Card working: Label8, then the ten time-block controls of each slot in turn.
    void hideTimeBlockControls();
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

private:
    void buildTopRow();
    void buildSlot(int i);
    void placeSlots();

    std::array<BoardSlot, slotCount> m_slots;
};

} // namespace quendrix
