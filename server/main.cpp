// QuendrixServer: the café's counter program.
#include "BoxMessages.h"
#include "CommandLine.h"
#include "FirstStart.h"
#include "HeadOfficeTarget.h"
#include "InstallLayout.h"
#include "Language.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Share.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("QuendrixServer"),
                              QStringLiteral("The counter program of the café: the station board, "
                                             "timed blocks, takings and cards. Start it in the "
                                             "server folder."),
                              quendrix::CommandLine::Kind::Windowed,
                              quendrix::CommandLine::Side::Counter);
    const QCommandLineOption headOffice(
        QStringLiteral("head-office"),
        QStringLiteral("Send every booking and event to the chain's head office, a PostgreSQL "
                       "database: a libpq address such as postgresql://USER@HOST:PORT/DB, "
                       "without a password [QUENDRIX_HEAD_OFFICE; default: none]"),
        QStringLiteral("URL"));
    const QCommandLineOption headOfficePassword(
        QStringLiteral("head-office-password-file"),
        QStringLiteral("The head-office role's password, in a file readable by its owner only "
                       "[QUENDRIX_HEAD_OFFICE_PASSWORD_FILE; default: ~/.pgpass]"),
        QStringLiteral("FILE"));
    const QCommandLineOption headOfficeReports(
        QStringLiteral("head-office-reports"),
        QStringLiteral("Offer all cafés in the reports window, read at head office with this "
                       "address, of a role that may read there (quendrix_reports) "
                       "[QUENDRIX_HEAD_OFFICE_REPORTS; default: none, this café only]"),
        QStringLiteral("URL"));
    const QCommandLineOption headOfficeReportsPassword(
        QStringLiteral("head-office-reports-password-file"),
        QStringLiteral("The reports role's password, in a file readable by its owner only "
                       "[QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE; default: ~/.pgpass]"),
        QStringLiteral("FILE"));
    for (const auto* option :
         {&headOffice, &headOfficePassword, &headOfficeReports, &headOfficeReportsPassword})
        cli.addOption(*option);
    if (const auto status = cli.process(argc, argv))
        return *status;
    // An option wins over its variable; the variable carries it to a restart.
    for (const auto& [option, variable] :
         {std::pair{&headOffice, "QUENDRIX_HEAD_OFFICE"},
          std::pair{&headOfficePassword, "QUENDRIX_HEAD_OFFICE_PASSWORD_FILE"},
          std::pair{&headOfficeReports, "QUENDRIX_HEAD_OFFICE_REPORTS"},
          std::pair{&headOfficeReportsPassword, "QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE"}}) {
        if (cli.isSet(*option))
            qputenv(variable, cli.value(*option).toLocal8Bit());
    }
    // The counter sends with a role that may only insert; the owner's
    // reports read with one of their own.
    auto shipping = quendrix::HeadOfficeTarget::fromEnvironment(
        "QUENDRIX_HEAD_OFFICE", "QUENDRIX_HEAD_OFFICE_PASSWORD_FILE");
    auto reports = quendrix::HeadOfficeTarget::fromEnvironment(
        "QUENDRIX_HEAD_OFFICE_REPORTS", "QUENDRIX_HEAD_OFFICE_REPORTS_PASSWORD_FILE");
    for (const auto* target : {&shipping, &reports}) {
        if (const QString* error = std::get_if<QString>(target))
            return cli.refuse(*error + u'.');
    }
    // Without this check Qt aborts with a platform-plugin dump.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("QuendrixServer: no display; run it in a desktop session or under xvfb-run.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    quendrix::ServerApp::configureApplication(app);
    const auto& settings = cli.settings();
    quendrix::installLanguage(app, settings.language);
    // The card program and a restarted copy find the same tree.
    settings.exportToEnvironment();
    quendrix::BoxMessages messages;
    quendrix::ProcessLauncher launcher;
    // Installed, it is started from the menu, not from its folder: it works in
    // its server folder under drive C, and makes that tree on its first start.
    QString workingFolder;
    if (quendrix::InstallLayout::ofThisProgram()) {
        const quendrix::DrivePaths drive(settings.driveC);
        if (!quendrix::FirstStart(drive, messages).ensureTree()) {
            std::fprintf(stderr, "QuendrixServer: no installation under %s.\n",
                         qPrintable(drive.root()));
            return 1;
        }
        workingFolder = drive.toLocal(quendrix::win::serverFolder);
    }
    // One SMB worker per board slot, started ahead, so the first probes do not
    // each wait for a cold connection.
    quendrix::ServerApp server(settings, quendrix::makeShare(settings, settings.stations), messages,
                               launcher, workingFolder);
    if (const auto& target = std::get<0>(shipping))
        server.setHeadOffice(*target);
    if (const auto& target = std::get<0>(reports))
        server.setHeadOfficeReports(*target);
    QObject::connect(&server, &quendrix::ServerApp::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    server.start();
    return app.exec();
}
