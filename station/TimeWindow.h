#pragma once

#include "Clock.h"
#include "TimeLeft.h"

#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;

namespace quendrix::station {

// The small window of an open station: the time left, above every window,
// moved by dragging it anywhere. A notice pops up beside it at five minutes
// and at one minute left, and goes away by itself.
class TimeWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultNoticeMs = 8000;

    // The count steps in the station's steady time.
    explicit TimeWindow(const Clock& clock, QWidget* parent = nullptr);
    ~TimeWindow() override;

    // Seconds left as the server last wrote them (unknown: "--:--").
    void serverWrote(std::optional<int> seconds);
    // Pops up a notice with text, e.g. a failure to tell the customer.
    void notify(const QString& text);

    std::optional<int> shownSeconds() const { return m_time.shown(); }
    QString shownText() const;
    QLabel* notice() const { return m_notice; }
    void setNoticeMs(int ms) { m_noticeTimer.setInterval(ms); }
    // Takes the count's due step now (the window's timer does it by itself).
    void advance();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh(std::optional<int> before);

    const Clock& m_clock;
    TimeLeft m_time;
    QLabel* m_caption = nullptr;
    QLabel* m_value = nullptr;
    QLabel* m_notice = nullptr;
    QTimer m_step;
    QTimer m_noticeTimer;
    QPoint m_dragOffset;
};

} // namespace quendrix::station
