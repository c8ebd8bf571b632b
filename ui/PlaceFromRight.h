#pragma once

class QRect;
class QWidget;

namespace quendrix {

// Sets w's geometry from a place drawn for a right-to-left window, measured in
// w's parent. A left-to-right parent gets the mirror image, so the windows
// whose controls stand at fixed places read from the left in such a language.
// The parent must have its final size already.
void placeFromRight(QWidget* w, const QRect& rightToLeft);

} // namespace quendrix
