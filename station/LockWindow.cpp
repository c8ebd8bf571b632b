/*
 * Builds the page for one locked monitor: the station's name, two fixed texts and a problem line
 * that is hidden while empty. The style sheet finds the window and the problem line by their
 * object names, so those names must stay the same in both places. Key events that reach the window
 * end here, and a close is refused until allowClose has been called.
 */
#include "LockWindow.h"

#include "StationTexts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace quendrix::station {

namespace {
// The label belongs to parent, which deletes it. Word wrap lets a long station name or problem
// text run over several lines.
QLabel* line(const QString& text, int pointSize, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setPointSize(pointSize);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
} // namespace

LockWindow::LockWindow(const QString& stationName, bool windowed, QWidget* parent)
    : QWidget(parent, windowed ? Qt::Window
                               : Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("LockWindow"));
    setWindowTitle(stationName);
    QFont font(QStringLiteral("Noto Sans Arabic"));
    setFont(font);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget#LockWindow { background: #1d2733; }"
                                 "QLabel { color: #f2f2f2; }"
                                 "QLabel#LockProblem { color: #ff8a80; }"));

    auto* layout = new QVBoxLayout(this);
    // The spare height is shared 3 to 4 with the stretch at the end, so the text sits a little
    // above the middle: of 700 spare pixels, 300 go above it.
    layout->addStretch(3);
    layout->addWidget(line(stationName, 44, this, "LockStationName"));
    layout->addSpacing(24);
    layout->addWidget(line(texts::locked, 26, this, "LockText"));
    layout->addWidget(line(texts::seeCounter, 20, this, "LockSeeCounter"));
    layout->addSpacing(24);
    m_problem = line({}, 16, this, "LockProblem");
    m_problem->hide();
    layout->addWidget(m_problem);
    layout->addStretch(4);
    if (windowed)
        resize(800, 500);
}

void LockWindow::setProblem(const QString& text)
{
    m_problem->setText(text);
    m_problem->setVisible(!text.isEmpty());
}

QString LockWindow::problem() const
{
    return m_problem->text();
}

void LockWindow::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window showing.
    if (m_closable)
        event->accept();
    else
        event->ignore();
}

void LockWindow::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // Esc, Alt+F4 and the rest go nowhere
}

void LockWindow::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
}

} // namespace quendrix::station
