/*
 * Paints an ellipse in the colour given at construction, round only when the widget is square.
 */
#include "CircleShape.h"

#include <QPainter>

namespace quendrix {

CircleShape::CircleShape(QColor colour, QWidget* parent)
    : QWidget(parent)
    , m_colour(colour)
{
}

void CircleShape::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    // A 16 by 16 widget gets a 15 by 15 ellipse.
    p.drawEllipse(rect().adjusted(0, 0, -1, -1));
}

} // namespace quendrix
