/*
 * Edits and inspects the deny lists and the PAM stack under one root folder. Changes and their
 * undo go through the kept-originals functions, so this code holds no state of its own beyond the
 * root and the account name. The report from states() reads the files afresh and changes none, so
 * it can be asked before or after apply().
 */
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
    // Whole lines are compared, with case: for "kiosk", a line " kiosk " matches and "kiosk2" does
    // not.
    const QByteArray name = user.toUtf8();
    for (const QByteArray& line : bytes.split('\n'))
        if (line.trimmed() == name)
            return true;
    return false;
}

// Unlike readSystemFile(), this takes a missing file as an error and reads through a link.
Result<QByteArray> readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return f.readAll();
}

// The file keeps its owner, group and mode (at reads at.deny as its own
// group); its original is kept once for undo.
Result<> denyIn(const QString& path, const QString& user)
{
    Result<QByteArray> bytes = readSystemFile(path);
    if (!bytes)
        return Failure{bytes.error()};
    // An account already listed causes no write and so no backup, which leaves undo() nothing to
    // put back here.
    if (names(*bytes, user))
        return {};
    QByteArray denied = std::move(bytes).value();
    // A last line without its newline would swallow the name: "guest" and "kiosk" would become
    // "guestkiosk", denying neither.
    if (!denied.isEmpty() && !denied.endsWith('\n'))
        denied += '\n';
    denied += user.toUtf8() + '\n';
    if (const Result<bool> written = writeKeepingOriginal(path, denied, 0644); !written)
        return Failure{written.error()};
    return {};
}
} // namespace

bool callsStationModule(const QByteArray& stack)
{
    const QList<QByteArray> lines = stack.split('\n');
    // A commented-out call does not count, even when indented, because the line is trimmed before
    // its first character is tested.
    return std::any_of(lines.cbegin(), lines.cend(), [](const QByteArray& line) {
        const QByteArray l = line.trimmed();
        return !l.startsWith('#') &&
               (l.contains("pam_qstation.so") || l.contains("pam_quendrix.so"));
    });
}

QString KioskLockdown::check() const
{
    static const QRegularExpression debianName(QStringLiteral("^[a-z_][a-z0-9_-]*\\$?$"));
    // The pattern sets no length, so that is tested apart. An empty name fails the pattern, which
    // needs a first letter or underscore; "kiosk-1" passes, "Kiosk" does not.
    if (kioskUser.size() > 32 || !debianName.match(kioskUser).hasMatch())
        return QStringLiteral("\"%1\" is not an account name").arg(kioskUser);
    return {};
}

QString KioskLockdown::apply() const
{
    if (QString err = check(); !err.isEmpty())
        return err;
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    // The first failure ends the loop, so cron.deny may be changed when at.deny fails; a repeated
    // run finds the name there and goes on to the second.
    for (const char* file : {"cron.deny", "at.deny"})
        if (const Result<> denied = denyIn(etc.filePath(QLatin1String(file)), kioskUser); !denied)
            return denied.error();
    return {};
}

QString KioskLockdown::undo() const
{
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    // A file without backup or marker is no error, so undo() also works after an apply() that
    // stopped halfway.
    for (const char* file : {"cron.deny", "at.deny"})
        if (const auto undone = putBackOriginal(etc.filePath(QLatin1String(file))); !undone)
            return undone.error();
    return {};
}

QList<KioskLockdown::State> KioskLockdown::states() const
{
    const QDir etc(QDir(root).filePath(QStringLiteral("etc")));
    // False for a missing file as well: a missing cron.deny is reported as not ok, while a missing
    // cron.allow, whose answer is negated below, is ok.
    auto lists = [&](const QString& path, const QString& what) {
        if (isLink(path))
            return false;
        const Result<QByteArray> bytes = readAll(path);
        return bytes && names(*bytes, what);
    };
    const QString cronDeny = etc.filePath(QStringLiteral("cron.deny"));
    const QString atDeny = etc.filePath(QStringLiteral("at.deny"));
    const QString cronAllow = etc.filePath(QStringLiteral("cron.allow"));
    const QString atAllow = etc.filePath(QStringLiteral("at.allow"));
    const QString account = etc.filePath(QStringLiteral("pam.d/common-account"));
    const Result<QByteArray> pam = readAll(account);
    const bool pamOk = pam && callsStationModule(*pam);
    return {{Item::CronDenied, lists(cronDeny, kioskUser), cronDeny},
            {Item::AtDenied, lists(atDeny, kioskUser), atDeny},
            {Item::CronNotAllowed, !lists(cronAllow, kioskUser), cronAllow},
            {Item::AtNotAllowed, !lists(atAllow, kioskUser), atAllow},
            {Item::PamModule, pamOk, account}};
}

} // namespace quendrix::setup
