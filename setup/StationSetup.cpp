/*
 * Turns a computer into a station, reports how far it is one, and puts its settings files back.
 * The list from fileRules() is shared: apply() writes by it, undo() restores by it and states()
 * compares by it, so the three agree on the files. apply() follows an order the steps need:
 * accounts, files, lockdown, Samba password, PAM, the share's tree, registration, and last the
 * services, told according to which files changed. The first failure ends it.
 */
#include "StationSetup.h"

#include "CommandRunner.h"
#include "KeptOriginals.h"
#include "KioskLockdown.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "Paths.h"
#include "Share.h"
#include "StationRegistrar.h"
#include "StationShare.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <sys/stat.h>

namespace quendrix::setup {

namespace {
// Absolute paths as on the running station. path() puts them below root when a file is opened, but
// text written into a file uses them as they stand here: the include line in smb.conf names
// sectionFile without root.
const QString sectionFile = QStringLiteral("/etc/samba/quendrix-station.conf");
const QString smbConf = QStringLiteral("/etc/samba/smb.conf");
const QString serviceSettings = QStringLiteral("/etc/default/quendrix-stationd");
const QString lightDmFile = QStringLiteral("/etc/lightdm/lightdm.conf.d/50-quendrix-station.conf");
const QString xorgFile = QStringLiteral("/etc/X11/xorg.conf.d/50-quendrix-station.conf");
const QString logindFile = QStringLiteral("/etc/systemd/logind.conf.d/50-quendrix-station.conf");
const QString sysctlFile = QStringLiteral("/etc/sysctl.d/50-quendrix-station.conf");
const QString lightDmStopFile =
    QStringLiteral("/etc/systemd/system/lightdm.service.d/50-quendrix-station.conf");
const QString commonAuth = QStringLiteral("/etc/pam.d/common-auth");
const QString commonAccount = QStringLiteral("/etc/pam.d/common-account");
const QString commonSession = QStringLiteral("/etc/pam.d/common-session");

// "name = value" of an ini-like line: the name lower-cased without spaces,
// as Samba compares them; nothing for a comment or a section.
std::optional<std::pair<QByteArray, QByteArray>> keyValue(const QByteArray& line)
{
    const QByteArray t = line.trimmed();
    const qsizetype eq = t.indexOf('=');
    if (t.isEmpty() || t.startsWith('#') || t.startsWith(';') || t.startsWith('[') || eq < 0)
        return std::nullopt;
    // Only the first equals sign divides, and the value keeps its case: "Map To Guest = Never"
    // gives maptoguest and Never.
    QByteArray key = t.left(eq).toLower();
    key.replace(' ', "").replace('\t', "");
    return std::make_pair(key, t.mid(eq + 1).trimmed());
}

// A settings file with every KEY= line replaced by line, or line added at
// the end; the other lines kept as they are.
QByteArray withLine(const QByteArray& bytes, const QByteArray& key, const QByteArray& line)
{
    // split() leaves an empty last piece after a final line break, and one empty piece for an
    // empty file. It is dropped so that no blank line creeps in: "A=1\n" with B=2 to add becomes
    // "A=1\nB=2\n".
    QList<QByteArray> lines = bytes.split('\n');
    const bool endsWithBreak = bytes.isEmpty() || bytes.endsWith('\n');
    if (endsWithBreak)
        lines.removeLast();
    bool found = false;
    for (QByteArray& l : lines) {
        // The equals sign keeps a longer key with the same beginning from matching, and a line
        // commented out with # does not match either. The loop goes on after a match, so no old
        // value is left further down to override the new one.
        if (l.trimmed().startsWith(key + '=')) {
            l = line;
            found = true;
        }
    }
    if (!found)
        lines.append(line);
    return lines.join('\n') + '\n';
}

// Takes what stands before the first colon of a line. A line with no colon, or with one at its
// start, gives no name, which also passes over the empty piece after the last line break.
QSet<QString> accountsIn(const QByteArray& passwd)
{
    QSet<QString> names;
    for (const QByteArray& line : passwd.split('\n'))
        if (const qsizetype colon = line.indexOf(':'); colon > 0)
            names.insert(QString::fromUtf8(line.left(colon)));
    return names;
}

// The first line of a file only its owner may read or write.
Result<QByteArray> readPasswordFile(const QString& path)
{
    struct stat st {};
    // stat() follows a link, so type and mode are those of the file it leads to. The type test
    // keeps out a folder, and a pipe, where the read could wait for ever.
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return fail(
            QCoreApplication::translate("Setup", "The Samba password file \"%1\" is not there")
                .arg(path));
    // 077 covers all the group and other bits: 0640 is refused like 0644, while 0600 and 0400
    // pass.
    if (st.st_mode & 077)
        return fail(QCoreApplication::translate(
                        "Setup",
                        "The Samba password file \"%1\" may be read by others; make it readable "
                        "by its owner only (chmod 600)")
                        .arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("Setup",
                                                "The Samba password file \"%1\" cannot be read: %2")
                        .arg(path, file.errorString()));
    QByteArray line = file.readLine();
    // Only the line end is cut, for either kind of line break. Spaces stay, since they may belong
    // to the password.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line.contains('\0'))
        return fail(
            QCoreApplication::translate(
                "Setup", "The Samba password file \"%1\" holds no password on its first line")
                .arg(path));
    return line;
}

// A stack that cannot be read counts as not calling the module: apply() then has it enabled, and
// pamStates() shows it as not in order.
bool callsModule(const QString& stack)
{
    const auto bytes = readSystemFile(stack);
    return bytes && callsStationModule(*bytes);
}

// This text and the ones after it are the whole contents of their files. states() compares byte
// for byte, so changing even a comment in one makes stations already set up show as not in order
// until apply() runs again.
const char xorgText[] =
    "# Written by quendrix-setup station: from the customers' desktop no switch\n"
    "# to a text console (Ctrl+Alt+Fn) and no ending X (Ctrl+Alt+Backspace).\n"
    "Section \"ServerFlags\"\n"
    "    Option \"DontVTSwitch\" \"true\"\n"
    "    Option \"DontZap\" \"true\"\n"
    "EndSection\n";
const char logindText[] = "# Written by quendrix-setup station: no login prompt waits on a text\n"
                          "# console (no getty started on a switch, none kept in reserve).\n"
                          "[Login]\n"
                          "NAutoVTs=0\n"
                          "ReserveVT=0\n";
const char sysctlText[] = "# Written by quendrix-setup station: no magic SysRq keys at the "
                          "station's keyboard.\n"
                          "kernel.sysrq = 0\n";
// The service restarts LightDM to start the customer's desktop: one that hangs
// on its stop is killed after 10 s rather than systemd's default 90 s, while
// the customer waits at a dark screen.
const char lightDmStopText[] =
    "# Written by quendrix-setup station: a display manager that hangs on its\n"
    "# stop is ended after 10 s, not 90 s, so a customer whose desktop starts\n"
    "# (LightDM restarted by the station's service) does not wait for it.\n"
    "[Service]\n"
    "TimeoutStopSec=10\n";
} // namespace

// One settings file: wanted takes the bytes it holds now and returns those it should hold. Run on
// its own result, it has to return the same bytes, because states() calls a file right when wanted
// changes nothing. item tells tellServices() which service reads the file.
struct StationSetup::FileRule {
    Item item;
    QString path; // absolute, as on the station
    std::function<QByteArray(const QByteArray&)> wanted;
};

// The leading slash is cut because QDir::filePath() returns an absolute path unchanged, which
// would lose root. With root /mnt/x, /etc/passwd becomes /mnt/x/etc/passwd.
QString StationSetup::path(const QString& absolute) const
{
    return QDir(root).filePath(absolute.mid(1));
}

// A driveC that was given is used as it stands; only the default folder is put below root.
QString StationSetup::drive() const
{
    return driveC.isEmpty() ? path(QStringLiteral("/var/lib/quendrix-station/C")) : driveC;
}

// Reads the customers' account back from the service's settings. mid(11) cuts off KIOSK_USER=, and
// both kinds of quotes are dropped, so KIOSK_USER="guest1" gives guest1. Of several such lines the
// last counts; with none, or with a file that cannot be read, the name is kiosk.
QString StationSetup::configuredKiosk(const QString& root)
{
    const auto bytes = readSystemFile(QDir(root).filePath(serviceSettings.mid(1)));
    QString kiosk = QStringLiteral("kiosk");
    if (bytes)
        for (const QByteArray& line : bytes->split('\n'))
            if (line.trimmed().startsWith("KIOSK_USER="))
                kiosk = QString::fromUtf8(line.trimmed().mid(11)).remove(u'"').remove(u'\'');
    return kiosk;
}

QByteArray StationSetup::lightDmConf(const QString& kioskUser)
{
    return "# Written by quendrix-setup station. The customers' account logs in by\n"
           "# itself; the PAM module refuses it while the station is locked, and the\n"
           "# greeter shows its refusal. No guest: a guest would be past the rules.\n"
           "[Seat:*]\n"
           "autologin-user=" +
           kioskUser.toUtf8() +
           "\n"
           "autologin-user-timeout=0\n"
           "allow-guest=false\n"
           "greeter-allow-guest=false\n"
           "greeter-hide-users=false\n";
}

// Edits smb.conf instead of replacing it, since the rest belongs to the administrator: it sees to
// the guest setting in [global] and the include at the end. Both are looked for before being
// added, so a second pass over the result changes nothing.
QByteArray StationSetup::withSambaGlobals(const QByteArray& smbConf, const QString& section)
{
    QList<QByteArray> lines = smbConf.split('\n');
    if (smbConf.isEmpty() || smbConf.endsWith('\n'))
        lines.removeLast();
    const QByteArray guestLine("   map to guest = never");
    qsizetype global = -1;
    for (qsizetype i = 0; i < lines.size() && global < 0; ++i)
        if (lines[i].trimmed().toLower() == "[global]")
            global = i;
    if (global < 0) {
        // The later prepend ends up on top: [global], then the guest line, then what the file held
        // before.
        lines.prepend(guestLine);
        lines.prepend("[global]");
    } else {
        qsizetype end = global + 1;
        bool guest = false;
        // Goes on to the next section or the end of the file even after a match, since Samba lets
        // a later setting win over an earlier one. A line that already says never keeps its own
        // spelling, so the file does not change for its sake.
        for (; end < lines.size() && !lines[end].trimmed().startsWith('['); ++end) {
            const auto kv = keyValue(lines[end]);
            if (kv && kv->first == "maptoguest") {
                if (kv->second.toLower() != "never")
                    lines[end] = guestLine;
                guest = true;
            }
        }
        // After the section's last setting, before the blank lines ahead of the next.
        while (end > global + 1 && lines[end - 1].trimmed().isEmpty())
            --end;
        // With [global], one setting, a blank line and [homes], end has gone back from 3 to 2, and
        // the line lands right below the setting.
        if (!guest)
            lines.insert(end, guestLine);
    }
    // At the very end: the included file opens a section of its own, which
    // would take in any setting after it.
    const bool included = std::any_of(lines.cbegin(), lines.cend(), [&](const QByteArray& l) {
        // An include of this path counts wherever it stands, so one the administrator has moved is
        // not added a second time.
        const auto kv = keyValue(l);
        return kv && kv->first == "include" && kv->second == section.toUtf8();
    });
    if (!included) {
        lines.append("# The Quendrix station's share \"C\" (quendrix-setup station).");
        lines.append("include = " + section.toUtf8());
    }
    return lines.join('\n') + '\n';
}

// Builds the rules afresh from the fields at each call, so kioskUser, smbAccount, serviceUser and
// driveC have to be the same for apply() and a later states(), or the files show as different.
QList<StationSetup::FileRule> StationSetup::fileRules() const
{
    StationShare share;
    share.driveC = drive();
    share.account = smbAccount;
    share.stationUser = serviceUser;
    const QByteArray section = share.section().toUtf8();
    const QByteArray kiosk = kioskUser.toUtf8();
    // Makes a rule for a file that is wholly ours: what it holds now is ignored. The bytes are
    // captured by value, as the rules outlive this method's locals.
    auto fixed = [](QByteArray bytes) { return [bytes](const QByteArray&) { return bytes; }; };
    // smb.conf and the service's settings hold lines of others and are edited; the rest are
    // replaced whole. The section file stands before smb.conf, so the include names a file already
    // written when apply() goes down the list.
    return {
        {Item::ShareSection, sectionFile, fixed(section)},
        {Item::SambaGlobal, smbConf,
         [](const QByteArray& now) { return withSambaGlobals(now, sectionFile); }},
        {Item::ServiceSettings, serviceSettings,
         [kiosk](const QByteArray& now) {
             return withLine(now, "KIOSK_USER", "KIOSK_USER=" + kiosk);
         }},
        {Item::AutoLogin, lightDmFile, fixed(lightDmConf(kioskUser))},
        {Item::DisplayManagerStop, lightDmStopFile, fixed(lightDmStopText)},
        {Item::NoConsoleInX, xorgFile, fixed(xorgText)},
        {Item::NoConsoleInLogind, logindFile, fixed(logindText)},
        {Item::NoSysRq, sysctlFile, fixed(sysctlText)},
    };
}

// Goes through the names first, then, if asked, what only a full set-up needs: the counter's name
// and the password file. apply() asks for both before it changes anything.
QString StationSetup::check(bool withPassword) const
{
    KioskLockdown lockdown;
    lockdown.kioskUser = kioskUser;
    if (QString err = lockdown.check(); !err.isEmpty())
        return err;
    // Sharing a name with one of these would give the customers' desktop the rights of the
    // service, of the share's account or of root.
    for (const QString& other : {serviceUser, smbAccount, QStringLiteral("root")})
        if (kioskUser == other)
            return QCoreApplication::translate("Setup", "The customers' account cannot be \"%1\"")
                .arg(other);
    if (QString err = StationShare{drive(), smbAccount, serviceUser, {}}.check(); !err.isEmpty())
        return err;
    if (!withPassword)
        return {};
    if (!picker::isComputerName(server))
        return QCoreApplication::translate("Setup", "\"%1\" is not a computer name (--server NAME)")
            .arg(server);
    // Read here just to find out early whether it can be used; the password is not kept, and
    // apply() reads it again.
    const auto password = readPasswordFile(smbPasswordFile);
    return password ? QString() : password.error();
}

// Makes those of the three accounts that /etc/passwd does not list. One already there is left as
// it is, with whatever home and shell it has, so a repeated run adds nothing.
Result<> StationSetup::makeAccounts()
{
    const auto passwd = readSystemFile(path(QStringLiteral("/etc/passwd")));
    if (!passwd)
        return Failure{passwd.error()};
    const QSet<QString> there = accountsIn(*passwd);
    // The service's and the share's accounts are system accounts with no home made for them. The
    // customers' one is an ordinary user with a home and a shell, as a desktop session needs.
    const QList<std::pair<QString, QStringList>> accounts = {
        {serviceUser,
         {QStringLiteral("adduser"), QStringLiteral("--system"), QStringLiteral("--group"),
          QStringLiteral("--quiet"), QStringLiteral("--home"),
          QStringLiteral("/var/lib/quendrix-station"), QStringLiteral("--no-create-home"),
          serviceUser}},
        {smbAccount,
         {QStringLiteral("adduser"), QStringLiteral("--system"), QStringLiteral("--group"),
          QStringLiteral("--quiet"), QStringLiteral("--home"), QStringLiteral("/nonexistent"),
          QStringLiteral("--no-create-home"), smbAccount}},
        {kioskUser,
         {QStringLiteral("useradd"), QStringLiteral("--create-home"),
          QStringLiteral("--user-group"), QStringLiteral("--shell"), QStringLiteral("/bin/bash"),
          kioskUser}},
    };
    for (const auto& [name, command] : accounts) {
        if (there.contains(name))
            continue;
        if (auto made = runner->run(command); !made)
            return Failure{made.error()};
    }
    return {};
}

// Returns true when something was written and false when all of it already stood; apply() sets the
// tree's owners again on true. The registry is first read without its lock, just to see whether
// this station is listed. Only if it is not does a StationRegistrar take the lock and append the
// name.
Result<bool> StationSetup::registerStation()
{
    const QString unc = QStringLiteral("\\\\") + server;
    const DrivePaths paths(drive());
    const QString choice = paths.toLocal(win::serverChoiceFile);
    const IoResult registry = counter->read(serverRegistryPath(unc));
    if (!registry.ok())
        return fail(registry.error);
    const QString station = computerName();
    if (LineBuffer(registry.data).lines().contains(station)) {
        // Listed already: only the server choice file, where it differs,
        // written as ServerPicker writes it.
        LineBuffer memo2{QByteArrayLiteral("Memo2\r\n")};
        memo2.put(0, unc);
        const auto now = readSystemFile(choice);
        // A choice file that cannot be read counts as different and is written anew.
        if (now && *now == memo2.bytes())
            return false;
        const IoResult saved = saveLocalFile(choice, win::serverChoiceFile, memo2.bytes());
        if (!saved.ok())
            return fail(saved.error);
        return true;
    }
    // A fresh registrar has extended no registry yet, so registerWith() appends the name and then
    // writes the server choice file as well.
    picker::StationRegistrar registrar(*counter, paths, computerName, *clock);
    if (!registrar.registerWith(unc))
        return fail(registrar.lastError());
    return true;
}

// Services are reloaded only on a system booted with systemd (not in a
// chroot being prepared), as Debian's maintainer scripts do.
Result<> StationSetup::tellService(const QString& action, const QString& unit) const
{
    // systemd makes this folder when it runs as init. Without it the command is left out and the
    // step counts as done.
    if (!QFileInfo(path(QStringLiteral("/run/systemd/system"))).isDir())
        return {};
    QStringList command{QStringLiteral("systemctl"), action};
    // daemon-reload concerns no single unit, so an empty name adds no argument.
    if (!unit.isEmpty())
        command.append(unit);
    const auto told = runner->run(command);
    return told ? Result<>() : Result<>(Failure{told.error()});
}

// Samba and the service read their files again when they changed.
Result<> StationSetup::tellServices(const QSet<Item>& changed) const
{
    // Either Samba file leads here, and one reload covers both.
    if (changed.contains(Item::ShareSection) || changed.contains(Item::SambaGlobal))
        if (auto reloaded =
                tellService(QStringLiteral("reload-or-restart"), QStringLiteral("smbd"));
            !reloaded)
            return reloaded;
    // A unit's drop-in is read at systemd's next reload, not at the unit's restart.
    if (changed.contains(Item::DisplayManagerStop))
        if (auto reloaded = tellService(QStringLiteral("daemon-reload"), QString()); !reloaded)
            return reloaded;
    if (changed.contains(Item::ServiceSettings))
        return tellService(QStringLiteral("restart"), QStringLiteral("quendrix-stationd"));
    return {};
}

// Can be run again on a station already set up: files that are right stay, accounts and the
// registration are made only where missing, while the lockdown, the Samba password and the tree
// are gone through on each run.
Result<> StationSetup::apply()
{
    if (QString err = check(true); !err.isEmpty())
        return fail(err);
    if (auto made = makeAccounts(); !made)
        return made;
    QSet<Item> changed;
    for (const FileRule& rule : fileRules()) {
        const QString file = path(rule.path);
        const auto now = readSystemFile(file);
        if (!now)
            return Failure{now.error()};
        const auto written = writeKeepingOriginal(file, rule.wanted(*now));
        if (!written)
            return Failure{written.error()};
        // True means the file was changed; just these items go on to tellServices(), so an
        // unchanged station has no service restarted.
        if (*written)
            changed.insert(rule.item);
    }
    KioskLockdown lockdown;
    lockdown.root = root;
    lockdown.kioskUser = kioskUser;
    if (QString err = lockdown.apply(); !err.isEmpty())
        return fail(err);
    // Set every run, so a changed password file takes effect; the password
    // goes to smbpasswd's standard input only.
    const QByteArray password = *readPasswordFile(smbPasswordFile);
    // With -s smbpasswd reads from standard input and wants the new password twice, hence the two
    // equal lines. -a adds the account to Samba if it is not there yet, which needs a system user
    // of that name; makeAccounts() has seen to that.
    if (auto set = runner->run(
            {QStringLiteral("smbpasswd"), QStringLiteral("-a"), QStringLiteral("-s"), smbAccount},
            password + '\n' + password + '\n');
        !set)
        return Failure{set.error()};
    // One call of pam-auth-update sees to the three stacks together, so a single stack without the
    // module is enough to run it.
    if (!callsModule(path(commonAuth)) || !callsModule(path(commonAccount)) ||
        !callsModule(path(commonSession))) {
        if (auto enabled = runner->run({QStringLiteral("pam-auth-update"),
                                        QStringLiteral("--enable"), QStringLiteral("quendrix")});
            !enabled)
            return Failure{enabled.error()};
    }
    StationShare share{drive(), smbAccount, serviceUser, {}};
    // Held in a lambda because it may run twice, before and after the registration. applyTree,
    // where it is set, takes the place of share.apply(); from either, an empty text means success.
    auto tree = [&]() -> Result<> {
        const QString err = applyTree ? applyTree(share) : share.apply();
        return err.isEmpty() ? Result<>() : fail(err);
    };
    if (auto made = tree(); !made)
        return made;
    // Comes after the tree, since the server choice file is written below drive().
    const auto registered = registerStation();
    if (!registered)
        return Failure{registered.error()};
    // The server choice file written anew: its owner and mode again.
    if (*registered)
        if (auto made = tree(); !made)
            return made;
    // Last, so that Samba and the service start again on finished files, accounts and folders.
    return tellServices(changed);
}

// Puts the settings files back by the same rules apply() wrote them by, then undoes the lockdown.
// It has no step of its own for the accounts, the share's tree or the registration.
Result<> StationSetup::undo() const
{
    QSet<Item> putBack;
    const QList<FileRule> rules = fileRules();
    for (const FileRule& rule : rules) {
        const auto done = putBackOriginal(path(rule.path));
        if (!done)
            return Failure{done.error()};
        if (*done)
            putBack.insert(rule.item);
    }
    KioskLockdown lockdown;
    lockdown.root = root;
    lockdown.kioskUser = kioskUser;
    if (QString err = lockdown.undo(); !err.isEmpty())
        return fail(err);
    // Files put back count as changed, so their services read them again just as after apply().
    return tellServices(putBack);
}

namespace {
QString again()
{
    return QCoreApplication::translate("Setup", "run quendrix-setup station");
}
} // namespace

// A passwd file or a Samba listing that cannot be had is taken as empty: the accounts then show as
// missing, and the report goes on.
QList<StationSetup::State> StationSetup::accountStates() const
{
    const auto passwd = readSystemFile(path(QStringLiteral("/etc/passwd")));
    const QSet<QString> accounts = passwd ? accountsIn(*passwd) : QSet<QString>();
    const auto listed = runner->run({QStringLiteral("pdbedit"), QStringLiteral("-L")});
    const QList<QByteArray> samba = listed ? listed->split('\n') : QList<QByteArray>();
    const bool inSamba = std::any_of(samba.cbegin(), samba.cend(), [&](const QByteArray& l) {
        // pdbedit -L prints a line for each account with the name before the first colon. The
        // colon in the test keeps an account named smb from being found in smb2:1001:.
        return l.startsWith(smbAccount.toUtf8() + ':');
    });
    return {
        {Item::KioskAccount, accounts.contains(kioskUser),
         QCoreApplication::translate("Setup", "the customers' account %1").arg(kioskUser), again()},
        {Item::ServiceAccount, accounts.contains(serviceUser),
         QCoreApplication::translate("Setup", "the service's account %1").arg(serviceUser),
         QCoreApplication::translate("Setup", "reinstall quendrix-station")},
        {Item::ServerAccount, accounts.contains(smbAccount),
         QCoreApplication::translate("Setup", "the server's Samba account %1").arg(smbAccount),
         again()},
        {Item::SambaPassword, inSamba,
         QCoreApplication::translate("Setup", "%1 has a Samba password").arg(smbAccount),
         QCoreApplication::translate("Setup",
                                     "run quendrix-setup station with --smb-password-file")},
    };
}

// One state for each stack, so a report shows which of them lacks the module. The stack is read
// below root, while the text gives its path as on the station.
QList<StationSetup::State> StationSetup::pamStates() const
{
    const QString enable =
        QCoreApplication::translate("Setup", "run pam-auth-update --enable quendrix");
    return {
        {Item::PamAuth, callsModule(path(commonAuth)),
         QCoreApplication::translate(
             "Setup", "%1 calls the PAM module pam_qstation.so (a card typed at the greeter)")
             .arg(commonAuth),
         enable},
        {Item::PamAccount, callsModule(path(commonAccount)),
         QCoreApplication::translate("Setup", "%1 calls the PAM module pam_qstation.so")
             .arg(commonAccount),
         enable},
        {Item::PamSession, callsModule(path(commonSession)),
         QCoreApplication::translate(
             "Setup", "%1 calls the PAM module pam_qstation.so (a fresh home at each login)")
             .arg(commonSession),
         enable},
    };
}

QList<StationSetup::State> StationSetup::lockdownStates() const
{
    QList<State> out;
    KioskLockdown lockdown;
    lockdown.root = root;
    lockdown.kioskUser = kioskUser;
    for (const auto& s : lockdown.states()) {
        // Turns a path below root back into the station's own: with root /mnt/x,
        // /mnt/x/etc/cron.deny is shown as /etc/cron.deny.
        const QString file =
            QDir::cleanPath(QStringLiteral("/") + QDir(root).relativeFilePath(s.file));
        switch (s.item) {
        case KioskLockdown::Item::CronDenied:
        case KioskLockdown::Item::AtDenied:
            out.append(
                {s.item == KioskLockdown::Item::CronDenied ? Item::CronDenied : Item::AtDenied,
                 s.ok, QCoreApplication::translate("Setup", "%1 names %2").arg(file, kioskUser),
                 again()});
            break;
        case KioskLockdown::Item::CronNotAllowed:
        case KioskLockdown::Item::AtNotAllowed:
            // The remedy here is an edit by hand, not another run as for the two items above.
            out.append(
                {s.item == KioskLockdown::Item::CronNotAllowed ? Item::CronNotAllowed
                                                               : Item::AtNotAllowed,
                 s.ok,
                 QCoreApplication::translate("Setup", "%1 does not name %2").arg(file, kioskUser),
                 QCoreApplication::translate("Setup", "remove the line %1 from it")
                     .arg(kioskUser)});
            break;
        case KioskLockdown::Item::PamModule:
            // Left out here, so that the module is not reported twice.
            break; // pamStates()
        }
    }
    return out;
}

// Judged by the local server choice file alone, so it needs no connection to the counter.
StationSetup::State StationSetup::registeredState() const
{
    const auto choice = readSystemFile(DrivePaths(drive()).toLocal(win::serverChoiceFile));
    const QString named = choice ? LineBuffer(*choice).line(0) : QString();
    // Without a server given, a well-formed \\NAME is enough. With one, the file has to name that
    // very server: \\PC1 in the file and PC2 given is not registered.
    const bool registered = server.isEmpty() ? named.startsWith(QLatin1String("\\\\")) &&
                                                   picker::isComputerName(named.mid(2))
                                             : named == QStringLiteral("\\\\") + server;
    return {Item::Registered, registered,
            QCoreApplication::translate("Setup", "registered with the counter %1")
                .arg(server.isEmpty() ? named : QStringLiteral("\\\\") + server),
            QCoreApplication::translate("Setup", "run quendrix-setup station --server NAME")};
}

// Gathers the whole report without changing a file, in the order accounts, files, PAM, lockdown,
// registration.
QList<StationSetup::State> StationSetup::states() const
{
    QList<State> out = accountStates();
    for (const FileRule& rule : fileRules()) {
        const auto now = readSystemFile(path(rule.path));
        // The rule is run on the present bytes, and the file is right if they come back the same.
        // One that is empty or cannot be read counts as not in order.
        out.append(
            {rule.item, now && !now->isEmpty() && rule.wanted(*now) == *now,
             QCoreApplication::translate("Setup", "%1 as the station needs it").arg(rule.path),
             again()});
    }
    out.append(pamStates());
    out.append(lockdownStates());
    out.append(registeredState());
    return out;
}

} // namespace quendrix::setup
