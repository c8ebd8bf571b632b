// quendrix-setup: makes installation trees.
//   quendrix-setup server  --drive-c DIR [--cafe-name NAME] [NAME...]
//   quendrix-setup station --net-root DIR NAME...
//   quendrix-setup station --server NAME --kiosk-user NAME --smb-password-file FILE
//                 [--account NAME] [--root DIR] [--undo | --check]
//   quendrix-setup station-share --drive-c DIR --station-user USER
//                 [--account NAME | --smb-credentials FILE] [--group GROUP] [--write FILE]
//   quendrix-setup server-share --drive-c DIR --server-user USER --account NAME
//                 [--group GROUP] [--write FILE]
//   quendrix-setup head-office --url URL [--password-file FILE]
//   quendrix-setup head-office-counter --url URL --name ROLE --cafe-id ID [--password-file FILE]
//   quendrix-setup web-owner --name NAME [--password-file FILE] [--owners FILE]
//   quendrix-setup station-lockdown --kiosk-user NAME [--root DIR] [--undo | --check]
#include "Clock.h"
#include "CommandLine.h"
#include "CommandRunner.h"
#include "ComputerName.h"
#include "HeadOfficeSchema.h"
#include "HeadOfficeTarget.h"
#include "InstallLayout.h"
#include "KioskLockdown.h"
#include "Language.h"
#include "LocalFiles.h"
#include "NewFiles.h"
#include "OwnerStore.h"
#include "Paths.h"
#include "ServerShare.h"
#include "SetupTree.h"
#include "Share.h"
#include "SmbCredentials.h"
#include "StationSetup.h"
#include "StationShare.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTextStream>
#include <QUuid>
#include <functional>
#include <termios.h>
#include <unistd.h>

namespace {
// The options of the two share modes.
struct ShareOptions {
    // One set of options serves all the modes: main() registers them before the mode is known,
    // then uses modesOf() to turn away those the mode does not take. The drive C folder, the net
    // root and the credentials file are not among them; they are read from cli.settings().
    QCommandLineOption stationUser{QStringLiteral("station-user"),
                                   QStringLiteral("station-share: the account the station's "
                                                  "service quendrix-stationd runs as "
                                                  "(quendrix-station), never the kiosk account"),
                                   QStringLiteral("USER")};
    QCommandLineOption serverUser{QStringLiteral("server-user"),
                                  QStringLiteral("server-share: the account QuendrixServer and "
                                                 "Card run as, which owns the tree (root will "
                                                 "do)"),
                                  QStringLiteral("USER")};
    // When it is not given, each mode does something different: stationShare() turns to the
    // credentials file, serverShare() hands the empty value to the share's check(), and
    // stationFromCommandLine() leaves the set-up's own default alone.
    QCommandLineOption account{QStringLiteral("account"),
                               QStringLiteral("The SMB account let in, a user of this computer: "
                                              "station-share, the server's [default: the "
                                              "username of --smb-credentials]; station, the "
                                              "server's [default: quendrix-server]; "
                                              "server-share, the stations'"),
                               QStringLiteral("NAME")};
    QCommandLineOption group{QStringLiteral("group"),
                             QStringLiteral("station-share: the group that may write the command "
                                            "file; server-share: the group that may write the "
                                            "station registry [default: the account's own "
                                            "group]"),
                             QStringLiteral("GROUP")};
    QCommandLineOption cafeName{QStringLiteral("cafe-name"),
                                QStringLiteral("server: the café's name in the owner's reports "
                                               "(its id is made once and kept)"),
                                QStringLiteral("NAME")};
    QCommandLineOption url{QStringLiteral("url"),
                           QStringLiteral("head-office, head-office-counter: the PostgreSQL "
                                          "database, a libpq address "
                                          "(postgresql://USER@HOST:PORT/DB) of a role that may "
                                          "make schemas and roles; no password in it"),
                           QStringLiteral("URL")};
    QCommandLineOption passwordFile{QStringLiteral("password-file"),
                                    QStringLiteral("head-office, head-office-counter: the role's "
                                                   "password, in a file readable by its owner "
                                                   "only [default: ~/.pgpass]; web-owner: the "
                                                   "owner's password, the same way [default: "
                                                   "asked on the terminal]"),
                                    QStringLiteral("FILE")};
    // One field with two uses: webOwner() reads it as a login name for the web page,
    // headOfficeCounter() as a database role.
    QCommandLineOption ownerName{QStringLiteral("name"),
                                 QStringLiteral("web-owner: the owner's login name; "
                                                "head-office-counter: the counter's login role"),
                                 QStringLiteral("NAME")};
    QCommandLineOption cafeId{QStringLiteral("cafe-id"),
                              QStringLiteral("head-office-counter: the id of the café the role "
                                             "sends for (the id= line of the counter's "
                                             "Data/Control/Cafe.txt)"),
                              QStringLiteral("ID")};
    QCommandLineOption owners{QStringLiteral("owners"),
                              QStringLiteral("web-owner: the owners file of quendrix-web "
                                             "[default: /var/lib/quendrix-web/owners]"),
                              QStringLiteral("FILE")};
    QCommandLineOption kioskUser{QStringLiteral("kiosk-user"),
                                 QStringLiteral("station, station-lockdown: the customers' "
                                                "account [station --check and --undo: "
                                                "KIOSK_USER of /etc/default/quendrix-stationd]"),
                                 QStringLiteral("NAME")};
    QCommandLineOption root{QStringLiteral("root"),
                            QStringLiteral("station, station-lockdown: the folder that stands "
                                           "for / [default: /]; station lists the commands "
                                           "(useradd, smbpasswd, ...) instead of running them"),
                            QStringLiteral("DIR")};
    QCommandLineOption undo{QStringLiteral("undo"),
                            QStringLiteral("station, station-lockdown: put back the files as "
                                           "they were before it")};
    QCommandLineOption checkOnly{QStringLiteral("check"),
                                 QStringLiteral("station, station-lockdown: say what is in "
                                                "place, change nothing")};
    QCommandLineOption server{QStringLiteral("server"),
                              QStringLiteral("station: the counter's computer name, to "
                                             "register this station with"),
                              QStringLiteral("NAME")};
    QCommandLineOption smbPasswordFile{QStringLiteral("smb-password-file"),
                                       QStringLiteral("station: the server's Samba password "
                                                      "(of its credentials file), first line "
                                                      "of a file readable by its owner only"),
                                       QStringLiteral("FILE")};
    QCommandLineOption write{QStringLiteral("write"),
                             QStringLiteral("station-share, server-share: write the smb.conf "
                                            "section to FILE instead of printing it"),
                             QStringLiteral("FILE")};

    // main() both registers the options and checks them against the mode from this list, so a new
    // member needs a place here as well as a branch in modesOf().
    QList<QCommandLineOption> all() const
    {
        return {stationUser,  serverUser, account, group,  cafeName,       url,
                passwordFile, ownerName,  cafeId,  owners, kioskUser,      root,
                undo,         checkOnly,  write,   server, smbPasswordFile};
    }
    // The modes that take an option, e.g. "'station-share'".
    static QString modesOf(const QCommandLineOption& option)
    {
        // The quotes are part of the answer, because main() searches it for the mode with quotes
        // around it. That keeps 'station' from matching inside 'station-share', and 'head-office'
        // inside 'head-office-counter'. The same text is shown to the user in the refusal.
        const QString name = option.names().constFirst();
        if (name == QLatin1String("station-user"))
            return QStringLiteral("'station-share'");
        if (name == QLatin1String("server-user"))
            return QStringLiteral("'server-share'");
        if (name == QLatin1String("cafe-name"))
            return QStringLiteral("'server'");
        if (name == QLatin1String("url"))
            return QStringLiteral("'head-office' and 'head-office-counter'");
        if (name == QLatin1String("password-file"))
            return QStringLiteral("'head-office', 'head-office-counter' and 'web-owner'");
        if (name == QLatin1String("name"))
            return QStringLiteral("'web-owner' and 'head-office-counter'");
        if (name == QLatin1String("cafe-id"))
            return QStringLiteral("'head-office-counter'");
        if (name == QLatin1String("owners"))
            return QStringLiteral("'web-owner'");
        if (name == QLatin1String("kiosk-user") || name == QLatin1String("root") ||
            name == QLatin1String("undo") || name == QLatin1String("check"))
            return QStringLiteral("'station' and 'station-lockdown'");
        if (name == QLatin1String("server") || name == QLatin1String("smb-password-file"))
            return QStringLiteral("'station'");
        if (name == QLatin1String("account"))
            return QStringLiteral("'station', 'station-share' and 'server-share'");
        // What is left here is --group and --write. An option added to all() without a branch
        // above would also end up here and be taken by the two share modes only.
        return QStringLiteral("'station-share' and 'server-share'");
    }
};

// Prints the section, or writes it to --write FILE.
int giveSection(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& section)
{
    const QString target = cli.value(o.write);
    if (target.isEmpty()) {
        QTextStream(stdout) << section;
        return 0;
    }
    // Written as UTF-8, since the folder's path in the section may hold letters outside ASCII.
    const auto saved = quendrix::saveLocalFile(target, target, section.toUtf8());
    if (!saved.ok()) {
        QTextStream(stderr) << saved.error << '\n';
        return 1;
    }
    return 0;
}

// Checks, sets the owners and modes of the tree, then gives the section.
template <typename S>
int shareMode(const quendrix::CommandLine& cli, const ShareOptions& o, S share)
{
    // S can be any type with check(), apply() and section(). A bad value found by check() counts
    // as wrong usage and goes through cli.refuse(), while a failure in the middle of the work is
    // printed and gives status 1.
    if (const QString error = share.check(); !error.isEmpty())
        return cli.refuse(error);
    // This comes before the section is given out, so that nobody gets a share to put in smb.conf
    // whose file modes have not been set.
    if (const QString error = share.apply(); !error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return giveSection(cli, o, share.section());
}

// The station's tree and the share the server writes through.
int stationShare(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& driveC)
{
    quendrix::setup::StationShare share;
    share.driveC = driveC;
    share.stationUser = cli.value(o.stationUser);
    share.group = cli.value(o.group);
    share.account = cli.value(o.account);
    // --account wins, and the credentials file is not even opened when it is given. With neither
    // of them the account stays empty, and the share's check() refuses it.
    if (share.account.isEmpty() && !cli.settings().smbCredentials.isEmpty()) {
        const auto credentials = quendrix::SmbCredentials::load(cli.settings().smbCredentials);
        if (!credentials) {
            QTextStream(stderr) << credentials.error() << '\n';
            return 1;
        }
        share.account = QString::fromUtf8(credentials->user);
    }
    return shareMode(cli, o, share);
}

// The counter's tree and the share the stations register through.
int serverShare(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& driveC)
{
    quendrix::setup::ServerShare share;
    share.driveC = driveC;
    share.serverUser = cli.value(o.serverUser);
    share.account = cli.value(o.account);
    share.group = cli.value(o.group);
    return shareMode(cli, o, share);
}

// The administrator's address at head office: --url, with --password-file.
quendrix::Result<quendrix::HeadOfficeTarget> adminTarget(const quendrix::CommandLine& cli,
                                                         const ShareOptions& o)
{
    auto parsed = quendrix::HeadOfficeTarget::parse(cli.value(o.url));
    if (!parsed.ok())
        return parsed;
    quendrix::HeadOfficeTarget target = std::move(parsed).value();
    // Without the option, whatever parse() left in passwordFile stands. The file is not opened
    // here; only its path is passed on.
    if (cli.isSet(o.passwordFile))
        target.passwordFile = cli.value(o.passwordFile);
    return target;
}

// Runs step on an open connection of the administrator's; the reason when
// there is none or the step fails.
quendrix::Result<> atHeadOffice(const quendrix::HeadOfficeTarget& target,
                                const std::function<quendrix::Result<>(QSqlDatabase&)>& step)
{
    // Qt keeps connections by name for the whole program. With one fixed name, calls must not be
    // nested: a step that called atHeadOffice() again would replace the connection it is running
    // on.
    const QString connection = QStringLiteral("head-office-setup");
    // One string carries the outcome through the whole function: opening and the step each run
    // only while it is empty, so the first failure is the one returned.
    QString error = target.addConnection(connection);
    {
        // The false keeps database() from opening the connection by itself, so the open() below is
        // the one attempt and lastError() tells why it failed. The inner block ends the life of db
        // before removeDatabase(), because Qt wants no object still using a connection that is
        // removed. For the same reason a step must not keep a copy of db.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (error.isEmpty() && !db.open())
            error = QCoreApplication::translate("Setup", "Head office %1: %2")
                        .arg(target.shown(), db.lastError().text());
        // An empty error text from the step counts as success. It is copied into error, so it
        // outlives both the step's result and the connection.
        if (error.isEmpty())
            error = step(db).error();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    if (!error.isEmpty())
        return quendrix::fail(error);
    return {};
}

// Makes or brings up to date the head-office schema and its two roles.
int headOffice(const quendrix::CommandLine& cli, const ShareOptions& o)
{
    if (!cli.isSet(o.url))
        return cli.refuse(QCoreApplication::translate("Setup", "'head-office' needs --url URL."));
    const auto target = adminTarget(cli, o);
    if (!target.ok())
        return cli.refuse(target.error() + u'.');
    // headoffice::apply is handed over as the step itself, so a failed connection and a failed
    // schema change come back the same way, as one error text.
    if (const auto made = atHeadOffice(*target, quendrix::headoffice::apply); !made.ok()) {
        QTextStream(stderr) << made.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << QCoreApplication::translate(
                               "Setup", "Head office %1: schema quendrix version %2, roles "
                                        "quendrix_counter (insert only) and quendrix_reports "
                                        "(read).")
                               .arg(target->shown())
                               .arg(quendrix::headoffice::version)
                        << '\n';
    return 0;
}

// Makes a counter's login role at head office, bound to the one café it will
// send for (or binds such a role already there). Its password is set apart.
int headOfficeCounter(const quendrix::CommandLine& cli, const ShareOptions& o)
{
    // fromString() gives a null id for text that is not a UUID, so the single isNull() test covers
    // a missing, an empty and a mistyped --cafe-id. The trimming allows for blanks copied along
    // with the id.
    const QUuid cafe = QUuid::fromString(cli.value(o.cafeId).trimmed());
    if (!cli.isSet(o.url) || cli.value(o.ownerName).isEmpty() || cafe.isNull())
        return cli.refuse(QCoreApplication::translate(
            "Setup", "'head-office-counter' needs --url URL, --name ROLE and --cafe-id ID."));
    const auto target = adminTarget(cli, o);
    if (!target.ok())
        return cli.refuse(target.error() + u'.');
    const QString role = cli.value(o.ownerName);
    // Capturing by reference is enough here: atHeadOffice() runs the step before it returns and
    // does not keep it.
    const auto made = atHeadOffice(*target, [&](QSqlDatabase& db) {
        return quendrix::headoffice::makeCounter(db, role, cafe);
    });
    if (!made.ok()) {
        QTextStream(stderr) << made.error() << '\n';
        return 1;
    }
    QTextStream(stdout) << QCoreApplication::translate(
                               "Setup", "Head office %1: role %2 sends for café %3 only.")
                               .arg(target->shown(), role, cafe.toString(QUuid::WithoutBraces))
                        << '\n';
    return 0;
}
// A line typed on the terminal without showing it; nothing when there is
// no terminal.
std::optional<QByteArray> askHidden(const QString& prompt)
{
    termios before{};
    // With input from a pipe or a file there is no echo to switch off. Returning nothing lets the
    // caller tell this case from an empty line, and the settings saved here are the ones put back
    // at the end.
    if (!::isatty(STDIN_FILENO) || ::tcgetattr(STDIN_FILENO, &before) != 0)
        return std::nullopt;
    // The prompt goes to the error stream, so standard output holds only the result even when it
    // is sent to a file.
    QTextStream(stderr) << prompt << Qt::flush;
    termios hidden = before;
    // Only the echo is switched off. The terminal still collects whole lines, so backspace works
    // and read() gets the text after Enter. TCSAFLUSH also throws away what was typed before the
    // switch.
    hidden.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden);
    QByteArray line;
    char c = 0;
    // One byte at a time, so nothing after the newline is taken away from the next question. The
    // end of the input closes the line too, and what had come until then is returned.
    while (::read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
    // The Enter key was not echoed either, so the cursor is moved to a new line here.
    QTextStream(stderr) << '\n';
    return line;
}

// Adds an owner of the web page, or gives one a new password.
int webOwner(const quendrix::CommandLine& cli, const ShareOptions& o)
{
    if (!cli.isSet(o.ownerName))
        return cli.refuse(QCoreApplication::translate("Setup", "'web-owner' needs --name NAME."));
    QByteArray password;
    // With a file the password is read once and no terminal is needed, which suits a script. On
    // the terminal it is asked twice, because a slip in hidden typing can't be seen.
    if (cli.isSet(o.passwordFile)) {
        const auto read = quendrix::readOwnerOnlyPassword(cli.value(o.passwordFile));
        if (!read.ok()) {
            QTextStream(stderr) << read.error() << '\n';
            return 1;
        }
        password = read.value().toUtf8();
    } else {
        const auto first = askHidden(QCoreApplication::translate("Setup", "Password: "));
        if (!first)
            return cli.refuse(QCoreApplication::translate(
                "Setup", "No terminal to ask the password on: give --password-file FILE."));
        const auto again = askHidden(QCoreApplication::translate("Setup", "Once more: "));
        // No answer to the second question is treated like a different one: nothing has been
        // written yet, and the owners file stays as it was.
        if (!again || *again != *first) {
            QTextStream(stderr) << QCoreApplication::translate("Setup", "The passwords differ.")
                                << '\n';
            return 1;
        }
        password = *first;
    }
    const QString path =
        cli.isSet(o.owners) ? cli.value(o.owners) : QStringLiteral("/var/lib/quendrix-web/owners");
    const QString name = cli.value(o.ownerName);
    if (const QString error = quendrix::web::OwnerStore(path).setOwner(name, password);
        !error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    QTextStream(stdout) << QCoreApplication::translate("Setup", "Owner %1 may log in to the web "
                                                                "page (%2).")
                               .arg(name, path)
                        << '\n';
    return 0;
}

// Cron and at refused to the customers' account; or undone; or checked.
int stationLockdown(const quendrix::CommandLine& cli, const ShareOptions& o)
{
    quendrix::setup::KioskLockdown lockdown;
    lockdown.kioskUser = cli.value(o.kioskUser);
    if (cli.isSet(o.root))
        lockdown.root = cli.value(o.root);
    // Tested before either option is acted on, so a contradictory command line changes nothing.
    if (cli.isSet(o.undo) && cli.isSet(o.checkOnly))
        return cli.refuse(
            QCoreApplication::translate("Setup", "--undo and --check do not go together."));
    // --undo returns from here, ahead of check() and the list below, so it prints nothing when it
    // succeeds.
    if (cli.isSet(o.undo)) {
        if (const QString error = lockdown.undo(); !error.isEmpty()) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
        return 0;
    }
    if (const QString error = lockdown.check(); !error.isEmpty())
        return cli.refuse(error + u'.');
    // With --check this step is skipped and the rest is the same. The states are read after it, so
    // on a normal run the list shows the result of the changes.
    if (!cli.isSet(o.checkOnly)) {
        if (const QString error = lockdown.apply(); !error.isEmpty()) {
            QTextStream(stderr) << error << '\n';
            return 1;
        }
    }
    using Item = quendrix::setup::KioskLockdown::Item;
    QTextStream out(stdout);
    bool allOk = true;
    for (const auto& state : lockdown.states()) {
        QString what;
        QString todo;
        switch (state.item) {
        // Each text words the state that is wanted, so it reads correctly after both "ok" and "not
        // ok". The deny files should name the account, the allow files should not, and the advice
        // turns round with it: add by running the mode, or remove the line by hand.
        case Item::CronDenied:
        case Item::AtDenied:
            what = QCoreApplication::translate("Setup", "%1 names %2")
                       .arg(state.file, lockdown.kioskUser);
            todo = QCoreApplication::translate("Setup", "run quendrix-setup station-lockdown");
            break;
        case Item::CronNotAllowed:
        case Item::AtNotAllowed:
            what = QCoreApplication::translate("Setup", "%1 does not name %2")
                       .arg(state.file, lockdown.kioskUser);
            todo = QCoreApplication::translate("Setup", "remove the line %1 from it")
                       .arg(lockdown.kioskUser);
            break;
        // The advice here is another command than for the deny files: running this mode again is
        // not what it tells the user to do.
        case Item::PamModule:
            what = QCoreApplication::translate("Setup", "%1 calls the PAM module pam_qstation.so")
                       .arg(state.file);
            todo = QCoreApplication::translate("Setup", "run pam-auth-update --enable quendrix");
            break;
        }
        allOk = allOk && state.ok;
        // The blanks bring both English words to eight columns, 2 + 6 for "ok" and 6 + 2 for "not
        // ok", so the items line up. The advice is added only to items that are not ok.
        out << (state.ok ? QCoreApplication::translate("Setup", "ok") + QStringLiteral("      ")
                         : QCoreApplication::translate("Setup", "not ok") + QStringLiteral("  "))
            << what << (state.ok ? QString() : QStringLiteral(": ") + todo) << '\n';
    }
    // Only --check turns an item that is not ok into status 1, for use in scripts. After applying,
    // such an item still shows in the list but the status is 0, because apply() itself reported no
    // error.
    return cli.isSet(o.checkOnly) && !allOk ? 1 : 0;
}
// Under a folder standing for "/": the commands are listed, not run.
class ListingRunner final : public quendrix::setup::CommandRunner {
public:
    // Reports success with empty output, so a caller that stops on errors goes on to its next
    // command and that one is listed too. The second argument is neither used nor shown. The words
    // are joined with blanks and no quotes, so the line is meant for reading, not for pasting into
    // a shell.
    quendrix::Result<QByteArray> run(const QStringList& argv, const QByteArray&) override
    {
        QTextStream(stdout)
            << QCoreApplication::translate("Setup", "not run (--root): %1").arg(argv.join(u' '))
            << '\n';
        return QByteArray();
    }
};

// Prints each item with ok or not ok and what to do; true when all are ok.
bool printStates(const QList<quendrix::setup::StationSetup::State>& states)
{
    QTextStream out(stdout);
    // Starting from true means that an empty list counts as all in place. The loop does not stop
    // at the first bad item, so the user sees everything there is to do in one run.
    bool allOk = true;
    for (const auto& state : states) {
        allOk = allOk && state.ok;
        out << (state.ok ? QCoreApplication::translate("Setup", "ok") + QStringLiteral("      ")
                         : QCoreApplication::translate("Setup", "not ok") + QStringLiteral("  "))
            << state.what << (state.ok ? QString() : QStringLiteral(": ") + state.todo) << '\n';
    }
    return allOk;
}

// The station's set-up as the command line gives it.
quendrix::setup::StationSetup stationFromCommandLine(const quendrix::CommandLine& cli,
                                                     const ShareOptions& o)
{
    using quendrix::setup::StationSetup;
    StationSetup setup;
    // Made absolute so that it no longer depends on the current folder. It has to be set before
    // the kiosk account is chosen, since configuredKiosk() is given this root.
    if (cli.isSet(o.root))
        setup.root = QDir(cli.value(o.root)).absolutePath();
    setup.kioskUser =
        cli.isSet(o.kioskUser) ? cli.value(o.kioskUser) : StationSetup::configuredKiosk(setup.root);
    setup.server = cli.value(o.server);
    // The literal stands for two backslashes, so a name given the Windows way, \\COUNTER, becomes
    // COUNTER, and a plain COUNTER stays as it is.
    if (setup.server.startsWith(QLatin1String("\\\\")))
        setup.server = setup.server.mid(2);
    // Set only when given, because an empty value would wipe out the default that StationSetup
    // brings with it.
    if (cli.isSet(o.account))
        setup.smbAccount = cli.value(o.account);
    setup.smbPasswordFile = cli.value(o.smbPasswordFile);
    // Taken straight from the settings and not from the driveC that main() works out. For the mode
    // 'station' main() falls back on the counter's data folder, which would be the wrong tree on a
    // station.
    setup.driveC = cli.settings().driveC;
    return setup;
}

// Undone, applied and checked, or only checked; the exit status.
int runStationSetup(quendrix::setup::StationSetup& setup, bool undo, bool changes, bool checkOnly)
{
    // Undoing goes before everything else and returns without a list, whatever the other two flags
    // say.
    if (undo) {
        if (auto undone = setup.undo(); !undone) {
            QTextStream(stderr) << undone.error() << '\n';
            return 1;
        }
        return 0;
    }
    if (changes) {
        if (auto applied = setup.apply(); !applied) {
            QTextStream(stderr) << applied.error() << '\n';
            return 1;
        }
    }
    // Read only after apply() has finished, so the list tells what is really in place. A failed
    // apply() has already returned, and no list is printed for it.
    const bool allOk = printStates(setup.states());
    return checkOnly && !allOk ? 1 : 0;
}

// Every step this station needs; or undone; or checked.
int stationSetup(const quendrix::CommandLine& cli, const ShareOptions& o)
{
    if (cli.isSet(o.undo) && cli.isSet(o.checkOnly))
        return cli.refuse(
            QCoreApplication::translate("Setup", "--undo and --check do not go together."));
    // True for a plain run, which is the one that applies the set-up; both --undo and --check make
    // it false.
    const bool changes = !cli.isSet(o.undo) && !cli.isSet(o.checkOnly);
    // Only a run that applies the set-up must be given all three. With --check or --undo a missing
    // kiosk account is filled in from configuredKiosk() by stationFromCommandLine().
    if (changes &&
        (!cli.isSet(o.server) || !cli.isSet(o.kioskUser) || !cli.isSet(o.smbPasswordFile)))
        return cli.refuse(QCoreApplication::translate(
            "Setup", "'station' needs --server NAME, --kiosk-user NAME and --smb-password-file "
                     "FILE (or NAMEs and --net-root DIR for the counter's client folders)."));
    quendrix::setup::StationSetup setup = stationFromCommandLine(cli, o);
    if (const QString error = setup.check(changes); !error.isEmpty())
        return cli.refuse(error + u'.');

    // canonicalPath() follows links, so a --root that is a link to "/" still counts as this
    // computer and its commands are really run. For a folder that does not exist it is empty,
    // which counts as another root: the commands are then only listed.
    const bool onThisComputer = QDir(setup.root).canonicalPath() == QLatin1String("/");
    // The set-up gets plain pointers to a runner, the counter's share and the clock. All of them
    // are locals of this function, so they live until runStationSetup() has returned; moving one
    // into an inner block would leave a dangling pointer.
    quendrix::setup::ProcessRunner processes;
    ListingRunner listing;
    // The cast gives both sides of the choice one type. Without it they would be pointers to two
    // unrelated classes, and the expression would not compile.
    setup.runner =
        onThisComputer ? static_cast<quendrix::setup::CommandRunner*>(&processes) : &listing;
    // Under another root this takes the place of the step that sets owners and modes. It names
    // that step as not done, asks only for the folders down to the client folder, and returns the
    // error text, empty on success.
    if (!onThisComputer)
        setup.applyTree = [](const quendrix::setup::StationShare& share) {
            QTextStream(stdout) << QCoreApplication::translate(
                                       "Setup", "not done (--root): the owners and modes of %1")
                                       .arg(share.driveC)
                                << '\n';
            const quendrix::DrivePaths drive(share.driveC);
            return quendrix::setup::makeFoldersBelow(share.driveC,
                                                     drive.toLocal(quendrix::win::clientFolder))
                .error();
        };
    const std::shared_ptr<quendrix::Share> counter = quendrix::makeShare(cli.settings());
    quendrix::SystemClock clock;
    // Asked for once and copied into the function below, so each call during the set-up gets the
    // same name.
    const QString station = quendrix::picker::thisComputerName();
    setup.counter = counter.get();
    setup.clock = &clock;
    setup.computerName = [station] { return station; };
    return runStationSetup(setup, cli.isSet(o.undo), changes, cli.isSet(o.checkOnly));
}

// 'server' and 'station': the trees; the reason when one cannot be made.
int makeTrees(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& mode,
              const QStringList& names, const QString& driveC)
{
    // Holds only failures from making a tree, which are printed at the end and give status 1.
    // Wrong usage does not pass through it but returns at once with what cli.refuse() gives.
    QString error;
    if (mode == QLatin1String("server")) {
        // main() has already tried the installed tool's data folder, so this is empty only when
        // neither the settings nor an installation gave one.
        if (driveC.isEmpty())
            return cli.refuse(
                QCoreApplication::translate("Setup", "'server' needs --drive-c DIR."));
        error = quendrix::setup::createServerTree(driveC, names, cli.value(o.cafeName)).error();
    } else if (names.isEmpty()) {
        // The mode 'station' does two jobs, told apart by the NAMEs alone: without one it sets up
        // the computer it runs on, with some it makes their client folders under the net root.
        return stationSetup(cli, o);
    } else {
        // modesOf() allows these options for 'station' as a whole, so a mix with NAMEs has to be
        // caught here. Otherwise "station --net-root DIR --undo PC1" would make a folder for PC1
        // and silently ignore --undo.
        for (const QCommandLineOption* option : {&o.server, &o.kioskUser, &o.smbPasswordFile,
                                                 &o.account, &o.root, &o.undo, &o.checkOnly})
            if (cli.isSet(*option))
                return cli.refuse(QCoreApplication::translate(
                                      "Setup", "--%1 sets this station up and takes no NAME "
                                               "(NAMEs make the counter's client folders).")
                                      .arg(option->names().constFirst()));
        if (cli.settings().netRoot.isEmpty())
            return cli.refuse(
                QCoreApplication::translate("Setup", "'station' needs --net-root DIR and a NAME."));
        // Stops at the first name that fails. If the second of three does, the first one's folder
        // stays and the third is not tried; a later run can repeat all three, as
        // createStationFolder() keeps files that exist.
        for (const QString& name : names) {
            const quendrix::Result<> made =
                quendrix::setup::createStationFolder(cli.settings().netRoot, name);
            if (!made) {
                error = made.error();
                break;
            }
        }
    }
    if (!error.isEmpty()) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}

// The modes that take no NAME.
int runMode(const quendrix::CommandLine& cli, const ShareOptions& o, const QString& mode,
            const QString& driveC)
{
    // The mode is known to be one of six here, because main() has refused all others and sent
    // 'server' and 'station' to makeTrees().
    if (mode == QLatin1String("station-share"))
        return stationShare(cli, o, driveC);
    if (mode == QLatin1String("server-share"))
        return serverShare(cli, o, driveC);
    if (mode == QLatin1String("head-office"))
        return headOffice(cli, o);
    if (mode == QLatin1String("head-office-counter"))
        return headOfficeCounter(cli, o);
    if (mode == QLatin1String("web-owner"))
        return webOwner(cli, o);
    // 'station-lockdown' is what remains and is not tested by name. A mode added to main()'s list
    // but not above would therefore end up here and change the cron and at files. The account is
    // required with --undo and --check too.
    if (!cli.isSet(o.kioskUser))
        return cli.refuse(
            QCoreApplication::translate("Setup", "'station-lockdown' needs --kiosk-user NAME."));
    return stationLockdown(cli, o);
}

// The modes named in this text are not tied to the code. A new mode has to be added here, in
// main()'s positional argument, in its list of modes and the message beside it, in modesOf() for
// its options, and in runMode().
QString description()
{
    return QStringLiteral(
        "Makes installation trees. 'server' makes the server folder under drive C "
        "(needs --drive-c), its registry listing the NAMEs; 'station' with NAMEs "
        "makes each NAME's client folder under the net root (needs --net-root); "
        "'station' without a NAME sets this Linux station up, as root (needs "
        "--server, --kiosk-user and --smb-password-file): the accounts, Samba's "
        "share and [global] options, the Samba password, the PAM module, "
        "LightDM's automatic login and a bound on its stop, no text console, "
        "cron and at refused, and "
        "the register with the counter (--net-root or --smb-credentials reach "
        "it), keeping each system file's original for --undo; --check says "
        "what is in place; "
        "'station-share' sets the owners and modes of a Linux station's tree "
        "under drive C (needs --drive-c and --station-user, as root) and prints "
        "its smb.conf share section; 'server-share' does the same for the "
        "counter's tree (needs --drive-c, --server-user and --account, as "
        "root). Installed, drive C defaults to the counter's data folder for "
        "'server' and 'server-share' (/var/lib/quendrix/C) and to the station's "
        "for 'station-share' (/var/lib/quendrix-station/C). 'head-office' makes "
        "or brings up to date the schema of a chain's head office in PostgreSQL "
        "and its roles for the counters and the owner's reports (needs --url). "
        "'head-office-counter' makes a counter's login role there, bound to the "
        "one café it may send for (needs --url, --name and --cafe-id). "
        "'web-owner' adds an owner who may log in to quendrix-web, or gives one "
        "a new password (needs --name). "
        "'station-lockdown' refuses cron and at to the customers' account "
        "(/etc/cron.deny, /etc/at.deny; needs --kiosk-user, as root), keeping "
        "what was there for --undo, and says with --check what is in place, "
        "the PAM module included.");
}
} // namespace

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("quendrix-setup"), description());
    cli.addPositionalArgument(
        QStringLiteral("mode"),
        QStringLiteral("server, station, station-share, server-share, head-office, "
                       "head-office-counter, web-owner or station-lockdown."),
        QStringLiteral("server|station|station-share|server-share|head-office|"
                       "head-office-counter|web-owner|station-lockdown"));
    cli.addPositionalArgument(QStringLiteral("names"), QStringLiteral("Station names."),
                              QStringLiteral("[NAME...]"));
    const ShareOptions share;
    // All options are registered whatever the mode is, since the mode itself is known only after
    // the command line has been read.
    for (const QCommandLineOption& option : share.all())
        cli.addOption(option);
    // A status from process() means that there is nothing more to do, and the program ends with
    // it. The values and names below may be asked for only after this call.
    if (const auto status = cli.process(argc, argv))
        return *status;
    // Needed before installLanguage(), which is given the application object. Refusals from here
    // on can come out in the chosen language.
    QCoreApplication app(argc, argv);
    const auto& settings = cli.settings();
    quendrix::installLanguage(app, settings.language);
    const QStringList args = cli.positionalArguments();
    // value(0) gives an empty string when there are no arguments, where at(0) would be out of
    // range; mid(1) is then an empty list. The empty mode gets its own message further down.
    const QString mode = args.value(0);
    const QStringList names = args.mid(1);
    // The mode tells which side's data folder an installed tool defaults to.
    QString driveC = settings.driveC;
    const auto installed = quendrix::InstallLayout::ofThisProgram();
    // A folder from the settings always wins. Otherwise an installed tool takes the station's
    // folder for 'station-share' and the counter's for every other mode, and a tool that is not
    // installed leaves it empty for the mode itself to refuse.
    if (driveC.isEmpty() && installed)
        driveC = mode == QLatin1String("station-share") ? installed->stationDriveC()
                                                        : installed->counterDriveC();
    // Done before any mode runs, so a misplaced option is refused while nothing has been changed,
    // instead of being ignored. For example, --group with 'station' is refused, as its text names
    // only 'station-share' and 'server-share'.
    for (const QCommandLineOption& option : share.all()) {
        const QString takenBy = ShareOptions::modesOf(option);
        // This comes before the test for unknown modes, so a mistyped mode together with one of
        // these options is answered with the modes the option belongs to.
        if (cli.isSet(option) && !takenBy.contains(u'\'' + mode + u'\''))
            return cli.refuse(QCoreApplication::translate("Setup", "--%1 is for %2 only.")
                                  .arg(option.names().constFirst(), takenBy));
    }
    if (mode == QLatin1String("server") || mode == QLatin1String("station"))
        return makeTrees(cli, share, mode, names, driveC);
    static const QStringList others{
        QStringLiteral("station-share"), QStringLiteral("server-share"),
        QStringLiteral("head-office"),   QStringLiteral("head-office-counter"),
        QStringLiteral("web-owner"),     QStringLiteral("station-lockdown")};
    // A missing mode gets the list of choices, a wrong one is repeated back to the user. This test
    // also guards runMode(), whose last branch takes whatever reaches it.
    if (!others.contains(mode))
        return cli.refuse(
            mode.isEmpty()
                ? QCoreApplication::translate("Setup", "Say 'server', 'station', 'station-share', "
                                                       "'server-share', 'head-office', "
                                                       "'head-office-counter', 'web-owner' or "
                                                       "'station-lockdown'.")
                : QCoreApplication::translate("Setup", "Unknown mode '%1'.").arg(mode));
    // Extra words are refused rather than dropped: in "server-share PC1" the user probably meant
    // 'server', and the share mode would change owners in the tree.
    if (!names.isEmpty())
        return cli.refuse(QCoreApplication::translate("Setup", "'%1' takes no NAME.").arg(mode));
    return runMode(cli, share, mode, driveC);
}
