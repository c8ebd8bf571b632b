#include "KioskLockdown.h"

#include "KeptOriginals.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrix::setup {

namespace {
bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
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

// The file keeps its owner, group and mode (at reads at.deny as its own
// group); its original is kept once for undo.
QString denyIn(const QString& path, const QString& user)
{
    Result<QByteArray> bytes = readSystemFile(path);
    if (!bytes)
        return bytes.error();
    if (names(*bytes, user))
        return {};
    QByteArray denied = std::move(bytes).value();
    if (!denied.isEmpty() && !denied.endsWith('\n'))
        denied += '\n';
    denied += user.toUtf8() + '\n';
    return writeKeepingOriginal(path, denied, 0644).error();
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
        if (const auto undone = putBackOriginal(etc.filePath(QLatin1String(file))); !undone)
            return undone.error();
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
