#pragma once

// What the share tests need to try a step as another account: run it through
// setpriv, and read back owners and modes as ls shows them. Run as root.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace quendrix::test {

// Runs a program as a user (name), with that user's group only; its exit
// status, or -1 when it could not run or crashed.
inline int runAs(const char* user, const QString& program, const QStringList& args)
{
    const passwd* pw = ::getpwnam(user);
    if (!pw)
        return -1;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=%1").arg(pw->pw_uid),
                                                   QStringLiteral("--regid=%1").arg(pw->pw_gid),
                                                   QStringLiteral("--clear-groups"), program} +
                                           args);
    p.waitForFinished(-1);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

inline int shellAs(const char* user, const QString& command)
{
    return runAs(user, QStringLiteral("sh"), {QStringLiteral("-c"), command});
}

// A path as one word of a shell command.
inline QString quoted(const QString& path)
{
    return u'\'' + path + u'\'';
}

// "drwxr-s--T daemon:nogroup" of a path (set-group-ID and sticky bits shown).
inline QString modeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("<missing>");
    QString bits = S_ISDIR(st.st_mode) ? QStringLiteral("d") : QStringLiteral("-");
    const char* const letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        bits += (st.st_mode & (0400 >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
    if (st.st_mode & S_ISGID)
        bits[6] = bits[6] == u'x' ? u's' : u'S';
    if (st.st_mode & S_ISVTX)
        bits[9] = bits[9] == u'x' ? u't' : u'T';
    const passwd* pw = ::getpwuid(st.st_uid);
    const group* gr = ::getgrgid(st.st_gid);
    return QStringLiteral("%1 %2:%3")
        .arg(bits, pw ? QString::fromLocal8Bit(pw->pw_name) : QString::number(st.st_uid),
             gr ? QString::fromLocal8Bit(gr->gr_name) : QString::number(st.st_gid));
}

// Lets every account pass through and list a test's folder (rwxr-xr-x).
inline bool openToAll(const QString& folder)
{
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                             QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                             QFile::ExeOther);
}

// What testparm makes of an smb.conf: its exit code, and the section as Samba
// reads it, defaults left out.
struct SambaReading {
    int exitCode = -1;
    QString parsed;
};
inline SambaReading testparm(const QString& conf)
{
    QProcess p;
    p.start(QStringLiteral("testparm"), {QStringLiteral("-s"), conf});
    if (!p.waitForFinished(-1))
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput())};
}

} // namespace quendrix::test
