/*
 * Finds the executable behind a Windows-style program name and starts it detached. resolveProgram
 * turns the name into candidates, tries them in a fixed order and gives an empty string when none
 * fits. ProcessLauncher::start searches beside the running program first and reports that empty
 * string as false.
 */
#include "ProgramLauncher.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace quendrix {

namespace {
// The programs the system starts by a Windows name that is not their own here.
const QList<std::pair<QString, QString>> renamed = {
    {QStringLiteral("SVCHOST.EXE"), QStringLiteral("quendrix-station")},
};
} // namespace

QString resolveProgram(const QString& bareName, const QString& besideDir)
{
    if (bareName.contains(QLatin1Char('/')))
        return QFileInfo(bareName).isExecutable() ? bareName : QString();
    QStringList candidates;
    for (const auto& [windowsName, name] : renamed) {
        if (bareName.compare(windowsName, Qt::CaseInsensitive) == 0)
            candidates << name;
    }
    // Only for a name not in the table: "Card.exe" gives "Card", then "Card.exe", but
    // "SVCHOST.EXE" is not tried under its own name.
    if (candidates.isEmpty()) {
        if (bareName.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
            candidates << bareName.chopped(4);
        candidates << bareName;
    }
    for (const QString& name : candidates) {
        const QFileInfo beside(besideDir + QLatin1Char('/') + name);
        // With an empty besideDir the joined path would be "/Card", in the filesystem root.
        if (!besideDir.isEmpty() && beside.isFile() && beside.isExecutable())
            return beside.absoluteFilePath();
    }
    for (const QString& name : candidates) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

bool ProcessLauncher::start(const QString& program, const QStringList& args,
                            const QString& workingDir)
{
    const QString path = resolveProgram(program, QCoreApplication::applicationDirPath());
    if (path.isEmpty())
        return false;
    return QProcess::startDetached(path, args, workingDir);
}

} // namespace quendrix
