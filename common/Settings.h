#pragma once

#include "Language.h"
#include "SlotCount.h"

#include <QString>
#include <QStringList>

namespace quendrix {

// Where this computer's drive C: and the stations' shares are. A program
// reads them from its command line and environment (CommandLine); the restart
// of the server hands the same settings to the new copy (toArguments).
struct Settings {
    QString driveC;         // folder standing for C:\ ; empty = the filesystem root "/"
    QString netRoot;        // local-folder backend root; empty = SMB backend
    QString smbCredentials; // credentials file for the SMB backend
    int stationTimeoutMs = 2000;
    int stations = defaultSlotCount; // slots on the board, from 1 to maxSlotCount
    QString language = QString::fromUtf16(fallbackLanguage); // of the windows, already chosen

    // The environment variables alone; a bad value keeps its default. For
    // windows built without settings handed in.
    static Settings fromEnvironment();
    // Every setting, empty ones too, so the receiving program reads back
    // exactly these settings whatever its environment holds.
    QStringList toArguments() const;
    // Puts these settings into this process's environment, so every program
    // it starts (the card program, a restart) finds the same tree.
    void exportToEnvironment() const;

    bool operator==(const Settings&) const = default;
};

} // namespace quendrix
