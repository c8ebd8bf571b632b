#pragma once

#include "Result.h"

#include <QByteArray>
#include <QStringList>

namespace quendrix::setup {

// The one way the station's set-up runs the system's own tools (useradd,
// smbpasswd, pam-auth-update, systemctl), so a test can stand in for the
// system and every failure says which command failed and why.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    // Runs argv[0] with the rest as its arguments, never through a shell,
    // input on its standard input (a secret goes there, never in argv). What
    // it printed, or why it failed: its exit status and what it said.
    virtual Result<QByteArray> run(const QStringList& argv, const QByteArray& input = {}) = 0;
};

// Runs the commands for real, each bounded to two minutes.
class ProcessRunner final : public CommandRunner {
public:
    Result<QByteArray> run(const QStringList& argv, const QByteArray& input = {}) override;
};

} // namespace quendrix::setup
