/*
 * Mirrors a place within its parent when that reads left to right: x 10, width 30 in a parent 100
 * wide becomes x 60. The widget must have a parent.
 */
#include "PlaceFromRight.h"

#include <QRect>
#include <QStyle>
#include <QWidget>

namespace quendrix {

void placeFromRight(QWidget* w, const QRect& rightToLeft)
{
    const QWidget* parent = w->parentWidget();
    w->setGeometry(parent->isRightToLeft()
                       ? rightToLeft
                       : QStyle::visualRect(Qt::RightToLeft, parent->rect(), rightToLeft));
}

} // namespace quendrix
