#pragma once

#include <QString>
#include <QStringList>

namespace quendrix {

// Where this computer's drive C: and the stations' shares are, taken from the
// environment and overridden by command-line options. The restart of the
// server hands the same options to the new copy (toArguments).
struct Settings {
    QString driveC;         // folder standing for C:\ ; empty = the filesystem root "/"
    QString netRoot;        // local-folder backend root; empty = SMB backend
    QString smbCredentials; // credentials file for the SMB backend
    int stationTimeoutMs = 2000;

    static Settings fromEnvironment();
    // Reads --drive-c, --net-root, --smb-credentials and --station-timeout-ms
    // from args (argv without the program name); unknown arguments are left alone.
    static Settings fromEnvironmentAndArguments(const QStringList& args);
    QStringList toArguments() const;
    // Puts these settings into this process's environment, so every program
    // it starts (the card program, a restart) finds the same tree.
    void exportToEnvironment() const;
};

} // namespace quendrix
