/*
 * Words the errors an operator reads; path and reason go in through one arg call, so a "%2" inside
 * a path stays as it is.
 */
#include "IoResult.h"

namespace quendrix {

QString fileOpenError(const QString& windowsPath, const QString& reason)
{
    return QStringLiteral("Cannot open file \"%1\". %2").arg(windowsPath, reason);
}

QString fileCreateError(const QString& windowsPath, const QString& reason)
{
    return QStringLiteral("Cannot create file \"%1\". %2").arg(windowsPath, reason);
}

QString noAnswerText()
{
    return QStringLiteral("The station did not answer in time");
}

} // namespace quendrix
