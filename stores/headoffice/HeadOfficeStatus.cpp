/*
 * Words the status for the board: line() from the backlog and last in-step time, gist() from the
 * error alone.
 */
#include "HeadOfficeStatus.h"

#include "ServerTexts.h"

namespace quendrix {

QString HeadOfficeStatus::line() const
{
    if (inStep())
        return headOfficeInStepText;
    // A failed round with nothing waiting gets here too, and shows a count of 0.
    const QString since =
        inStepUntil.isValid()
            ? inStepUntil.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
            : headOfficeSinceStartText;
    const QString count = waiting < 0 ? QStringLiteral("?") : QString::number(waiting);
    return headOfficeWaitingText.arg(count, since);
}

QString HeadOfficeStatus::gist() const
{
    const QString first = error.section(u'\n', 0, 0);
    // "a: b: c" gives "c"; a line without ": " stays whole.
    const qsizetype cut = first.lastIndexOf(QLatin1String(": "));
    return (cut < 0 ? first : first.mid(cut + 2)).trimmed();
}

} // namespace quendrix
