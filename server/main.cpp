// QuendrixServer: the café's counter program.
#include "BoxMessages.h"
#include "CommandLine.h"
#include "FirstStart.h"
#include "HeadOfficeOptions.h"
#include "HeadOfficeTarget.h"
#include "InstallLayout.h"
#include "Language.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "Share.h"

#include <QApplication>
#include <cstdio>

namespace {
// Where the counter sends its rows, with a role that may only insert, and
// where the owner's reports read every café, with one of their own.
class HeadOffices {
public:
    explicit HeadOffices(quendrix::CommandLine& cli)
        : m_shipping(cli, quendrix::HeadOfficeRole::Shipping,
                     QStringLiteral("Send every booking and event to the chain's head office, a "
                                    "PostgreSQL database: a libpq address such as "
                                    "postgresql://USER@HOST:PORT/DB, without a password"),
                     QStringLiteral("none"),
                     QStringLiteral("The head-office role's password, in a file readable by its "
                                    "owner only"),
                     QStringLiteral("~/.pgpass"))
        , m_reports(cli, quendrix::HeadOfficeRole::Reports,
                    QStringLiteral("Offer all cafés in the reports window, read at head office "
                                   "with this address, of a role that may read there "
                                   "(quendrix_reports)"),
                    QStringLiteral("none, this café only"),
                    QStringLiteral("The reports role's password, in a file readable by its "
                                   "owner only"),
                    QStringLiteral("~/.pgpass"))
    {
    }

    // The addresses given, checked; the reason of the first refused. A
    // restart (which inherits the environment) reads the same.
    quendrix::Result<> read(const quendrix::CommandLine& cli)
    {
        const quendrix::HeadOfficeAddress shipping = m_shipping.value(cli);
        const quendrix::HeadOfficeAddress reports = m_reports.value(cli);
        auto toShip = quendrix::HeadOfficeTarget::optional(shipping.uri, shipping.passwordFile);
        auto toRead = quendrix::HeadOfficeTarget::optional(reports.uri, reports.passwordFile);
        for (const auto* target : {&toShip, &toRead}) {
            if (!target->ok())
                return quendrix::fail(target->error());
        }
        m_shipping.exportToEnvironment(shipping);
        m_reports.exportToEnvironment(reports);
        shippingTarget = std::move(toShip).value();
        reportsTarget = std::move(toRead).value();
        return {};
    }

    std::optional<quendrix::HeadOfficeTarget> shippingTarget;
    std::optional<quendrix::HeadOfficeTarget> reportsTarget;

private:
    quendrix::HeadOfficeOptions m_shipping;
    quendrix::HeadOfficeOptions m_reports;
};

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char* argv[])
{
    quendrix::CommandLine cli(QStringLiteral("QuendrixServer"),
                              QStringLiteral("The counter program of the café: the station board, "
                                             "timed blocks, takings and cards. Start it in the "
                                             "server folder."),
                              quendrix::CommandLine::Kind::Windowed,
                              quendrix::CommandLine::Side::Counter);
    HeadOffices headOffices(cli);
    if (const auto status = cli.process(argc, argv))
        return *status;
    if (const auto read = headOffices.read(cli); !read.ok())
        return cli.refuse(read.error() + u'.');
    // Without this check Qt aborts with a platform-plugin dump.
    if (!hasDisplay()) {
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
    if (headOffices.shippingTarget)
        server.setHeadOffice(*headOffices.shippingTarget);
    if (headOffices.reportsTarget)
        server.setHeadOfficeReports(*headOffices.reportsTarget);
    QObject::connect(&server, &quendrix::ServerApp::quitRequested, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    server.start();
    return app.exec();
}
