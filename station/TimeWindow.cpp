/*
 * Shows the station's remaining time in a small draggable window and keeps it counting between the
 * server's writes. A write and a tick of the step timer both end in refresh, which takes the step
 * due in the TimeLeft count, arms the timer for the next one, rewrites the label and pops up a
 * notice when a mark is crossed. The notice is a separate top-level label with its own timer for
 * hiding, so it must be hidden and deleted by hand.
 */
#include "TimeWindow.h"

#include "CommandState.h"
#include "StationTexts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace quendrix::station {

TimeWindow::TimeWindow(const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_clock(clock)
{
    setObjectName(QStringLiteral("TimeWindow"));
    setWindowTitle(texts::timeLeft);
    setFont(QFont(QStringLiteral("Noto Sans Arabic")));
    setStyleSheet(QStringLiteral("QWidget#TimeWindow { background: #1d2733;"
                                 " border: 1px solid #5b6b7d; }"
                                 "QLabel { color: #f2f2f2; }"));
    setAttribute(Qt::WA_StyledBackground);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 8);
    layout->setSpacing(0);
    m_caption = new QLabel(texts::timeLeft, this);
    m_caption->setObjectName(QStringLiteral("TimeCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_value = new QLabel(this);
    m_value->setObjectName(QStringLiteral("TimeValue"));
    m_value->setAlignment(Qt::AlignCenter);
    QFont big = m_value->font();
    big.setPointSize(22);
    big.setBold(true);
    m_value->setFont(big);
    layout->addWidget(m_caption);
    layout->addWidget(m_value);
    m_value->setText(timeText(std::nullopt));

    // Without a parent Qt will not delete this label, so the destructor does.
    m_notice =
        new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    m_notice->setObjectName(QStringLiteral("TimeNotice"));
    m_notice->setFont(QFont(QStringLiteral("Noto Sans Arabic"), 14));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setMargin(12);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; color: #3a2c00;"
                                           " border: 1px solid #b8962e; }"));

    // Single shot, because refresh sets a new delay after each step.
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &TimeWindow::advance);
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(defaultNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, m_notice, &QWidget::hide);

    adjustSize();
    // Placed after adjustSize, so width() is final. With an area 1920 wide starting at 0, right()
    // is 1919, and a window 120 wide goes to x = 1919 - 120 - 24 = 1775.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.right() - width() - 24, area.top() + 24);
    }
}

TimeWindow::~TimeWindow()
{
    delete m_notice;
}

QString TimeWindow::shownText() const
{
    return m_value->text();
}

void TimeWindow::serverWrote(std::optional<int> seconds)
{
    // Read before the write: a value taken at once changes the shown time there, and the crossing
    // of a mark would go unnoticed.
    const auto before = m_time.shown();
    m_time.serverWrote(seconds, m_clock.steadyMs());
    refresh(before);
}

void TimeWindow::advance()
{
    const auto before = m_time.shown();
    refresh(before);
}

void TimeWindow::refresh(std::optional<int> before)
{
    const qint64 next = m_time.advance(m_clock.steadyMs());
    // Starting a running timer restarts it, so a write between steps never leaves two pending. On
    // -1 the timer rests until the next write.
    if (next >= 0)
        m_step.start(int(next));
    else
        m_step.stop();
    const auto now = m_time.shown();
    m_value->setText(timeText(now));
    if (const int minutes = noticeMinutes(before, now))
        notify(minutes == 5 ? texts::fiveMinutesLeft : texts::oneMinuteLeft);
}

void TimeWindow::notify(const QString& text)
{
    m_notice->setText(text);
    m_notice->adjustSize();
    const QRect frame = frameGeometry();
    // right() is the last pixel inside the frame, so the + 1 lines up both right edges: frame
    // ending at 1894, notice 200 wide, x = 1695, last pixel 1894.
    m_notice->move(frame.right() - m_notice->width() + 1, frame.bottom() + 8);
    m_notice->show();
    m_notice->raise();
    // A second notice restarts the time, so it is shown for the full interval.
    m_noticeTimer.start();
}

void TimeWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TimeWindow::mouseMoveEvent(QMouseEvent* event)
{
    // buttons(), not button(): a move event carries no button of its own, only those held down.
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void TimeWindow::closeEvent(QCloseEvent* event)
{
    event->ignore(); // it goes when the station locks
}

void TimeWindow::hideEvent(QHideEvent* event)
{
    m_notice->hide();
    QWidget::hideEvent(event);
}

} // namespace quendrix::station
