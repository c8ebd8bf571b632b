#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace quendrix {

// The mode chooser, the program's main window: the program ends when it closes.
class TForm6 : public QWidget {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);

    QFrame* Panel7 = nullptr;
    QLabel* Label28 = nullptr;
    QPushButton* BitBtn3 = nullptr; // timed working
    QPushButton* BitBtn5 = nullptr; // card working

signals:
    void timedWorkingChosen(); // BitBtn3Click
    void cardWorkingChosen();  // BitBtn5Click
    void closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

} // namespace quendrix
