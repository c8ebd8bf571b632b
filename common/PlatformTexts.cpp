/*
 * Builds the conversion error sentences by putting the refused text, unchanged, between single
 * quotes.
 */
#include "PlatformTexts.h"

namespace quendrix {

QString notValidIntegerText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString notValidFloatText(const QString& text)
{
    return QStringLiteral("'%1' is not a valid floating point value").arg(text);
}

} // namespace quendrix
