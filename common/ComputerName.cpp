/*
 * Takes the first label before cutting to length, so "counter.cafe.example" gives "COUNTER" and an
 * empty host name stays empty.
 */
#include "ComputerName.h"

#include <QSysInfo>

namespace quendrix::picker {

namespace {
constexpr qsizetype kNetBiosLength = 15;
} // namespace

QString netBiosName(const QString& hostName)
{
    return hostName.section(QLatin1Char('.'), 0, 0).left(kNetBiosLength).toUpper();
}

QString thisComputerName()
{
    return netBiosName(QSysInfo::machineHostName());
}

} // namespace quendrix::picker
