#include "KioskLockdown.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

namespace {
const QString origSuffix = QStringLiteral(".quendrix-orig");
const QString madeSuffix = QStringLiteral(".quendrix-made");

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool exists(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// One name a line, as cron and at read them.
bool names(const QByteArray& bytes, const QString& user)
{
    const QByteArray name = user.toUtf8();
    for (const QByteArray& line : bytes.split('\n'))
        if (line.trimmed() == name)
            return true;
    return false;
}

QString readAll(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(path, f.errorString());
    *bytes = f.readAll();
    return {};
}

// Writes bytes in place of path with the given owner and mode, never leaving
// it half written.
QString save(const QString& path, const QByteArray& bytes, uid_t uid, gid_t gid, mode_t mode)
{
    QSaveFile f(path);
    f.setDirectWriteFallback(false);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return QStringLiteral("%1: %2").arg(path, f.errorString());
    const int fd = int(f.handle());
    // Before the rename: at reads at.deny as its own group.
    if ((::geteuid() == 0 && ::fchown(fd, uid, gid) != 0) || ::fchmod(fd, mode) != 0) {
        f.cancelWriting();
        return QStringLiteral("%1: cannot set its owner and mode").arg(path);
    }
    if (!f.commit())
        return QStringLiteral("%1: %2").arg(path, f.errorString());
    return {};
}

QString denyIn(const QString& path, const QString& user)
{
    for (const QString& p : {path, path + origSuffix, path + madeSuffix})
        if (isLink(p))
            return QStringLiteral("%1 is a symbolic link: remove it and run the set-up again")
                .arg(p);
    struct stat st {};
    const bool there = ::lstat(QFile::encodeName(path).constData(), &st) == 0;
    QByteArray bytes;
    if (there) {
        if (QString err = readAll(path, &bytes); !err.isEmpty())
            return err;
        if (names(bytes, user))
            return {};
    }
    // What was there before the first change, once.
    if (!exists(path + origSuffix) && !exists(path + madeSuffix)) {
        const QString err =
            there ? save(path + origSuffix, bytes, st.st_uid, st.st_gid, st.st_mode & 07777)
                  : save(path + madeSuffix, {}, 0, 0, 0600);
        if (!err.isEmpty())
            return err;
    }
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    bytes += user.toUtf8() + '\n';
    return there ? save(path, bytes, st.st_uid, st.st_gid, st.st_mode & 07777)
                 : save(path, bytes, 0, 0, 0644);
}

QString undoIn(const QString& path)
{
    for (const QString& p : {path, path + origSuffix, path + madeSuffix})
        if (isLink(p))
            return QStringLiteral("%1 is a symbolic link: remove it and run the set-up again")
                .arg(p);
    if (exists(path + origSuffix)) {
        if (::rename(QFile::encodeName(path + origSuffix).constData(),
                     QFile::encodeName(path).constData()) != 0)
            return QStringLiteral("%1: cannot put back %2").arg(path, path + origSuffix);
        return {};
    }
    if (exists(path + madeSuffix)) {
        if (exists(path) && !QFile::remove(path))
            return QStringLiteral("%1: cannot remove it").arg(path);
        QFile::remove(path + madeSuffix);
    }
    return {};
}
} // namespace

bool callsStationModule(const QByteArray& stack)
{
    const QList<QByteArray> lines = stack.split('\n');
    return std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& line) {
        const QByteArray l = line.trimmed();
        return !l.startsWith('#') &&
               (l.contains("pam_qstation.so") || l.contains("pam_quendrix.so"));
    });
}

QString KioskLockdown::check() const
{
    static const QRegularExpression debianName(QStringLiteral("^[a-z_][a-z0-9_-]*\\$?$"));
    if (kioskUser.size() > 32 || !debianName.match(kioskUser).hasMatch())
        return QStringLiteral("\"%1\" is not an account name").arg(kioskUser);
    return {};
}

QString KioskLockdown::apply() const
{
    if (QString err = check(); !err.isEmpty())
        return err;
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    for (const char* file : {"cron.deny", "at.deny"})
        if (QString err = denyIn(etc.filePath(QLatin1String(file)), kioskUser); !err.isEmpty())
            return err;
    return {};
}

QString KioskLockdown::undo() const
{
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    for (const char* file : {"cron.deny", "at.deny"})
        if (QString err = undoIn(etc.filePath(QLatin1String(file))); !err.isEmpty())
            return err;
    return {};
}

QList<KioskLockdown::State> KioskLockdown::states() const
{
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    auto lists = [&](const QString& path, const QString& what) {
        QByteArray bytes;
        return !isLink(path) && readAll(path, &bytes).isEmpty() && names(bytes, what);
    };
    const QString cronDeny = etc.filePath(QStringLiteral("cron.deny"));
    const QString atDeny = etc.filePath(QStringLiteral("at.deny"));
    const QString cronAllow = etc.filePath(QStringLiteral("cron.allow"));
    const QString atAllow = etc.filePath(QStringLiteral("at.allow"));
    const QString account = etc.filePath(QStringLiteral("pam.d/common-account"));
    QByteArray pam;
    const bool pamOk = readAll(account, &pam).isEmpty() && callsStationModule(pam);
    return {{Item::CronDenied, lists(cronDeny, kioskUser), cronDeny},
            {Item::AtDenied, lists(atDeny, kioskUser), atDeny},
            {Item::CronNotAllowed, !lists(cronAllow, kioskUser), cronAllow},
            {Item::AtNotAllowed, !lists(atAllow, kioskUser), atAllow},
            {Item::PamModule, pamOk, account}};
}

} // namespace quendrix::setup
