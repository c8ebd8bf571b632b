#pragma once

#include "Result.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <sys/types.h>

namespace quendrix {
class Clock;
class Share;
} // namespace quendrix

namespace quendrix::setup {

class CommandRunner;
struct StationShare;

// Every step a Linux station needs, under root (a station's "/", or a
// test's folder): the accounts, Samba's share "C" and its [global]
// options, the server's Samba password, the PAM module, LightDM's automatic
// login of the customers' account and a bound on its stop, no text console,
// cron and at refused, and the register with the counter that ServerPicker
// makes.
//
// apply() does what is missing and changes nothing else, so a second run
// changes nothing; each system file it changes keeps its original once
// (KeptOriginals.h), which undo() puts back. Accounts, the Samba password,
// the PAM profile and the register stay after undo(): removing an account
// or a line of the counter's registry could lose what is not ours.
struct StationSetup {
    enum class Item {
        KioskAccount,
        ServiceAccount,
        ServerAccount,
        SambaPassword,
        ShareSection,
        SambaGlobal,
        ServiceSettings,
        PamAuth,
        PamAccount,
        PamSession,
        AutoLogin,
        DisplayManagerStop,
        NoConsoleInX,
        NoConsoleInLogind,
        NoSysRq,
        CronDenied,
        AtDenied,
        CronNotAllowed,
        AtNotAllowed,
        Registered,
    };
    struct State {
        Item item;
        bool ok;
        QString what; // what is checked, a file or an account named
        QString todo; // what to do while it is not ok
    };

    QString root = QStringLiteral("/");
    QString server;    // the counter's computer name, without backslashes
    QString kioskUser; // the customers' account
    QString serviceUser = QStringLiteral("quendrix-station");
    QString smbAccount = QStringLiteral("quendrix-server"); // the server's Samba account
    QString smbPasswordFile;
    QString driveC; // empty: ROOT/var/lib/quendrix-station/C

    CommandRunner* runner = nullptr;
    // The owners and modes of the station's tree; StationShare::apply()
    // when empty (it needs the accounts on this computer).
    std::function<QString(const StationShare&)> applyTree;
    // The register: the counter's share, this computer's name, a clock.
    Share* counter = nullptr;
    std::function<QString()> computerName;
    Clock* clock = nullptr;

    // The names, the server and the password file; an error text, or empty.
    // The password file only when it is needed (apply()).
    QString check(bool withPassword) const;
    Result<> apply();
    Result<> undo() const;
    QList<State> states() const;

    // The customers' account KIOSK_USER= of the service's settings file
    // under root; "kiosk" without one (the service's own default).
    static QString configuredKiosk(const QString& root);
    // LightDM's keys for the station, in one place so the way the desktop
    // starts by itself can add to them.
    static QByteArray lightDmConf(const QString& kioskUser);
    // smb.conf with "map to guest = never" in [global] and the station's
    // section included at the end; the same bytes when both are there.
    static QByteArray withSambaGlobals(const QByteArray& smbConf, const QString& sectionFile);

private:
    struct FileRule;
    QList<FileRule> fileRules() const;
    QString path(const QString& absolute) const;
    QString drive() const;
    QList<State> accountStates() const;
    QList<State> pamStates() const;
    QList<State> lockdownStates() const;
    State registeredState() const;
    Result<> makeAccounts();
    Result<bool> registerStation();
    Result<> tellService(const QString& action, const QString& unit) const;
    Result<> tellServices(const QSet<Item>& changed) const;
};

} // namespace quendrix::setup
