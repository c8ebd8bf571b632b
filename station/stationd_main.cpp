// quendrix-stationd: the system service that makes this station obey the
// counter, whatever the customer's account does.
#include "CommandLine.h"
#include "QuitOnSignals.h"
#include "ServiceProtocol.h"
#include "StationService.h"
#include "SystemdNotify.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>
#include <memory>
#include <optional>
#include <pwd.h>

namespace {
// How often a missing customers' account is looked for again.
constexpr int accountPollMs = 2000;

using namespace quendrix;

// The service's options, read from its command line.
struct ServiceArgs {
    station::StationService::Options options;
    QString kioskUser;
};

// Reads the command line; an exit status when the program ends here (help,
// version, a refused option).
std::optional<int> readArguments(CommandLine& cli, int argc, char* argv[], ServiceArgs& out)
{
    const QCommandLineOption kioskUser(QStringLiteral("kiosk-user"),
                                       QStringLiteral("The customers' account [default: kiosk]"),
                                       QStringLiteral("NAME"), QStringLiteral("kiosk"));
    const QCommandLineOption socket(
        QStringLiteral("socket"),
        QStringLiteral("Where the session program connects [default: %1]")
            .arg(QString::fromLatin1(station::channel::defaultSocket)),
        QStringLiteral("PATH"), QString::fromLatin1(station::channel::defaultSocket));
    const QCommandLineOption loginSocket(
        QStringLiteral("login-socket"),
        QStringLiteral("Where the PAM module asks whether the customers' account may log in; "
                       "only root is answered [default: %1]")
            .arg(QString::fromLatin1(station::channel::defaultLoginSocket)),
        QStringLiteral("PATH"), QString::fromLatin1(station::channel::defaultLoginSocket));
    const QCommandLineOption counterSilence(
        QStringLiteral("counter-silence-ms"),
        QStringLiteral("While open, how long the counter may write nothing new before the "
                       "station locks and the customers' account ends [default: 30000]"),
        QStringLiteral("MS"), QStringLiteral("30000"));
    cli.addOption(kioskUser);
    cli.addOption(counterSilence);
    cli.addOption(loginSocket);
    cli.addOption(socket);
    if (const auto status = cli.process(argc, argv))
        return status;
    bool silenceOk = false;
    const qint64 silence = cli.value(counterSilence).toLongLong(&silenceOk);
    // Under the counter's one-second tick a working counter would look silent.
    if (!silenceOk || silence < 2000)
        return cli.refuse(
            QStringLiteral("--counter-silence-ms takes a number of milliseconds, 2000 or more"));
    out.options.drive = DrivePaths(cli.settings().driveC);
    out.options.socketPath = cli.value(socket);
    out.options.loginSocketPath = cli.value(loginSocket);
    out.options.counterSilenceMs = silence;
    out.kioskUser = cli.value(kioskUser);
    return std::nullopt;
}

// The package starts the service before set-up made the customers'
// account: it waits for it instead of failing again and again. Without the
// service the PAM module refuses every login of that account.
class ServiceStarter {
public:
    using Log = station::StationService::Log;
    ServiceStarter(ServiceArgs args, Log log, station::SystemdNotify& systemd)
        : m_args(std::move(args))
        , m_log(std::move(log))
        , m_systemd(systemd)
    {
    }

    // Starts it now, or once the account is there; an exit status when it
    // cannot start at all.
    std::optional<int> start()
    {
        if (startOnceTheAccountIsThere())
            return m_failed ? std::optional<int>(m_failed) : std::nullopt;
        const QString why =
            QStringLiteral("no user \"%1\" on this computer yet: waiting for it (--kiosk-user)")
                .arg(m_args.kioskUser);
        m_log(why);
        m_systemd.ready(why);
        m_waiting.setInterval(accountPollMs);
        QObject::connect(&m_waiting, &QTimer::timeout, [this] {
            if (startOnceTheAccountIsThere())
                m_waiting.stop();
        });
        m_waiting.start();
        return std::nullopt;
    }

    // A clean stop: the connection marker goes.
    void finish()
    {
        if (m_service)
            m_service->finish();
    }

private:
    bool startOnceTheAccountIsThere()
    {
        const QByteArray name = m_args.kioskUser.toLocal8Bit();
        const passwd* kiosk = ::getpwnam(name.constData());
        if (!kiosk)
            return false;
        m_args.options.kioskUid = kiosk->pw_uid;
        m_service = std::make_unique<station::StationService>(m_args.options,
                                                              QDBusConnection::systemBus(), m_log);
        if (const QString err = m_service->start(); !err.isEmpty()) {
            m_log(err);
            // Seen at once by main, or through the running loop.
            m_failed = 1;
            QCoreApplication::exit(1);
            return true;
        }
        m_systemd.ready(QStringLiteral("serving the account %1").arg(m_args.kioskUser));
        return true;
    }

    ServiceArgs m_args;
    Log m_log;
    station::SystemdNotify& m_systemd;
    std::unique_ptr<station::StationService> m_service;
    QTimer m_waiting;
    int m_failed = 0;
};
} // namespace

int main(int argc, char* argv[])
{
    CommandLine cli(QStringLiteral("quendrix-stationd"),
                    QStringLiteral("The station's system service: reads the command file under "
                                   "drive C, carries out the counter's orders through logind, "
                                   "answers the PAM module whether the customers' account may log "
                                   "in, and ends that account whole whenever the station locks."),
                    CommandLine::Kind::Console, CommandLine::Side::Station);
    ServiceArgs args;
    if (const auto status = readArguments(cli, argc, argv, args))
        return *status;

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    auto log = [&out](const QString& line) { out << "quendrix-stationd: " << line << Qt::endl; };
    station::SystemdNotify systemd;
    ServiceStarter starter(std::move(args), log, systemd);
    if (const auto status = starter.start())
        return *status;
    station::QuitOnSignals signals_;
    QObject::connect(&signals_, &station::QuitOnSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
        starter.finish();
        log(QStringLiteral("stopped"));
    });
    return app.exec();
}
