/*
 * Gives the fixed-size windows their common frame style and puts a window in the middle of the
 * part of its screen that is free of taskbars.
 */
#include "WindowPlacement.h"

#include <QScreen>
#include <QWidget>

namespace quendrix {

Qt::WindowFlags fixedDialogFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
           Qt::MSWindowsFixedSizeDialogHint;
}

void centreOnScreen(QWidget* window)
{
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    // The frame includes the title bar, and move() places the frame's corner, so the two agree.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace quendrix
