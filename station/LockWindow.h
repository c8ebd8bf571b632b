#pragma once

#include <QWidget>

class QLabel;

namespace quendrix::station {

// What a locked station shows on one monitor: its name and a line asking the
// customer to see the counter, right to left. Keys go nowhere and the
// window manager's close is refused; only the program itself closes it.
class LockWindow : public QWidget {
    Q_OBJECT
public:
    LockWindow(const QString& stationName, bool windowed, QWidget* parent = nullptr);

    // A failure to show the customer (an order that could not be carried out);
    // empty hides the line.
    void setProblem(const QString& text);
    QString problem() const;
    // At the program's end.
    void allowClose() { m_closable = true; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QLabel* m_problem = nullptr;
    bool m_closable = false;
};

} // namespace quendrix::station
