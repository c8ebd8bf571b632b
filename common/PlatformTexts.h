#pragma once

#include <QString>

namespace quendrix {

// The platform's conversion error texts, for a text that is not a number.
QString notValidIntegerText(const QString& text);
QString notValidFloatText(const QString& text);

} // namespace quendrix
