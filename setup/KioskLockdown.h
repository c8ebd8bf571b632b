#pragma once

#include <QList>
#include <QString>

namespace quendrix::setup {

// What keeps the customers' account from running anything outside its
// session: cron and at refused (the account's name in /etc/cron.deny and
// /etc/at.deny), and the PAM module in the account phase of every login.
// Under root, a station's "/", or a test's folder.
//
// apply() adds the name where it is missing and changes nothing else; the
// first change of a file keeps what was there (FILE.quendrix-orig, or the
// empty marker FILE.quendrix-made when there was no file), which undo()
// puts back byte for byte. Running apply() again changes nothing. A file or
// backup that is a symbolic link is refused and left alone.
struct KioskLockdown {
    enum class Item {
        CronDenied,     // cron.deny names the account
        AtDenied,       // at.deny names the account
        CronNotAllowed, // cron.allow, which overrides cron.deny, does not name it
        AtNotAllowed,   // at.allow likewise
        PamModule,      // common-account calls the PAM module
    };
    struct State {
        Item item;
        bool ok;
        QString file; // the file it is about, under root
    };

    QString root = QStringLiteral("/");
    QString kioskUser;

    // The account's name as Debian allows one (so it cannot add a line of
    // its own to a file); an error text, or empty.
    QString check() const;
    QString apply() const;
    QString undo() const;
    QList<State> states() const;
};

// A PAM stack file's bytes call the station's module on a line of their own
// (pam_qstation.so, the name the profile gives it, or pam_quendrix.so).
bool callsStationModule(const QByteArray& stack);

} // namespace quendrix::setup
