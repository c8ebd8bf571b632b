/*
 * Builds the small window in which the operator picks timed or card working. It carries out
 * neither choice itself: each button's click is passed on as a signal of the window, for whoever
 * holds it to act on. The window goes back to the middle of the screen at every show, and
 * announces its closing once the close has been accepted.
 */
#include "TForm6.h"

#include "ServerTexts.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace quendrix {

TForm6::TForm6(QWidget* parent)
    : QWidget(parent, fixedDialogFlags())
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("QuendrixServer"));
    setLayoutDirection(Qt::LeftToRight);
    // Everything is placed by fixed coordinates that fill this size. The buttons, for example,
    // span 24 to 150 and 168 to 294, which leaves 24 at either side of 318, so a new width means
    // moving them too.
    setFixedSize(318, 130);

    Panel7 = new QFrame(this);
    Panel7->setObjectName(QStringLiteral("Panel7"));
    Panel7->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel7->setGeometry(0, 0, 318, 130);

    Label28 = new QLabel(chooseWorkingText, Panel7);
    Label28->setObjectName(QStringLiteral("Label28"));
    Label28->setAlignment(Qt::AlignCenter);
    Label28->setGeometry(16, 14, 286, 36);
    QFont big = Label28->font();
    big.setPointSize(big.pointSize() + 3);
    big.setBold(true);
    Label28->setFont(big);

    BitBtn3 = new QPushButton(timedWorkingText, Panel7);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(24, 70, 126, 36);
    BitBtn5 = new QPushButton(cardWorkingText, Panel7);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn5->setGeometry(168, 70, 126, 36);

    connect(BitBtn3, &QPushButton::clicked, this, &TForm6::timedWorkingChosen);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm6::cardWorkingChosen);
}

void TForm6::showEvent(QShowEvent* event)
{
    centreOnScreen(this);
    QWidget::showEvent(event);
}

void TForm6::closeEvent(QCloseEvent* event)
{
    // The base class settles first whether the close goes ahead; closed() must not be sent for one
    // that was refused.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

} // namespace quendrix
