#include "Settings.h"

#include "CommandLine.h"

namespace quendrix {

Settings Settings::fromEnvironment()
{
    CommandLine environmentOnly(QStringLiteral("quendrix"), QString());
    environmentOnly.parse({QString()});
    return environmentOnly.settings();
}

QStringList Settings::toArguments() const
{
    // The "--name=value" form keeps a value that starts with a dash a value.
    return {QStringLiteral("--drive-c=") + driveC,
            QStringLiteral("--net-root=") + netRoot,
            QStringLiteral("--smb-credentials=") + smbCredentials,
            QStringLiteral("--station-timeout-ms=") + QString::number(stationTimeoutMs),
            QStringLiteral("--stations=") + QString::number(stations),
            QStringLiteral("--language=") + language};
}

void Settings::exportToEnvironment() const
{
    qputenv("QUENDRIX_DRIVE_C", driveC.toLocal8Bit());
    qputenv("QUENDRIX_NET_ROOT", netRoot.toLocal8Bit());
    qputenv("QUENDRIX_SMB_CREDENTIALS", smbCredentials.toLocal8Bit());
    qputenv("QUENDRIX_STATION_TIMEOUT_MS", QByteArray::number(stationTimeoutMs));
    qputenv("QUENDRIX_STATIONS", QByteArray::number(stations));
    // The language's first variable: a program started from here speaks the same.
    qputenv("LANGUAGE", language.toLocal8Bit());
}

} // namespace quendrix
