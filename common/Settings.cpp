#include "Settings.h"

#include <QDir>
#include <QProcessEnvironment>

namespace quendrix {

Settings Settings::fromEnvironment()
{
    const auto env = QProcessEnvironment::systemEnvironment();
    Settings s;
    s.driveC = env.value(QStringLiteral("QUENDRIX_DRIVE_C"));
    s.netRoot = env.value(QStringLiteral("QUENDRIX_NET_ROOT"));
    s.smbCredentials = env.value(QStringLiteral("QUENDRIX_SMB_CREDENTIALS"));
    bool ok = false;
    const int timeout = env.value(QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS")).toInt(&ok);
    if (ok && timeout > 0)
        s.stationTimeoutMs = timeout;
    return s;
}

Settings Settings::fromEnvironmentAndArguments(const QStringList& args)
{
    Settings s = fromEnvironment();
    for (qsizetype i = 0; i + 1 < args.size(); ++i) {
        const QString& key = args.at(i);
        const QString& value = args.at(i + 1);
        if (key == QLatin1String("--drive-c"))
            s.driveC = value;
        else if (key == QLatin1String("--net-root"))
            s.netRoot = value;
        else if (key == QLatin1String("--smb-credentials"))
            s.smbCredentials = value;
        else if (key == QLatin1String("--station-timeout-ms") && value.toInt() > 0)
            s.stationTimeoutMs = value.toInt();
        else
            continue;
        ++i;
    }
    // Relative folders would change meaning when the working folder changes.
    if (!s.driveC.isEmpty())
        s.driveC = QDir(s.driveC).absolutePath();
    if (!s.netRoot.isEmpty())
        s.netRoot = QDir(s.netRoot).absolutePath();
    if (!s.smbCredentials.isEmpty())
        s.smbCredentials = QDir(s.smbCredentials).absolutePath();
    return s;
}

QStringList Settings::toArguments() const
{
    QStringList out;
    if (!driveC.isEmpty())
        out << QStringLiteral("--drive-c") << driveC;
    if (!netRoot.isEmpty())
        out << QStringLiteral("--net-root") << netRoot;
    if (!smbCredentials.isEmpty())
        out << QStringLiteral("--smb-credentials") << smbCredentials;
    out << QStringLiteral("--station-timeout-ms") << QString::number(stationTimeoutMs);
    return out;
}

void Settings::exportToEnvironment() const
{
    qputenv("QUENDRIX_DRIVE_C", driveC.toLocal8Bit());
    qputenv("QUENDRIX_NET_ROOT", netRoot.toLocal8Bit());
    qputenv("QUENDRIX_SMB_CREDENTIALS", smbCredentials.toLocal8Bit());
    qputenv("QUENDRIX_STATION_TIMEOUT_MS", QByteArray::number(stationTimeoutMs));
}

} // namespace quendrix
