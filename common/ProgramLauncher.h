#pragma once

#include <QString>
#include <QStringList>

namespace quendrix {

// Starts other programs the way the Windows shell would start a bare name.
class ProgramLauncher {
public:
    virtual ~ProgramLauncher() = default;
    // Starts program (a bare name such as "Card.exe", or a full path) with
    // args in workingDir (empty = inherit). Returns false when it could not start.
    virtual bool start(const QString& program, const QStringList& args = {},
                       const QString& workingDir = {}) = 0;
};

// A bare "Name.exe" is looked for as "Name" (and "Name.exe") beside the
// running program, then on the PATH. "SVCHOST.EXE", the station's client
// program, is quendrix-station.
QString resolveProgram(const QString& bareName, const QString& besideDir);

class ProcessLauncher : public ProgramLauncher {
public:
    bool start(const QString& program, const QStringList& args = {},
               const QString& workingDir = {}) override;
};

} // namespace quendrix
