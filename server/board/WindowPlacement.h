#pragma once

#include <Qt>

class QWidget;

namespace quendrix {

// A fixed-size window with a title and a close box only.
Qt::WindowFlags fixedDialogFlags();
void centreOnScreen(QWidget* window);

} // namespace quendrix
