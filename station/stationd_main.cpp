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
#include <pwd.h>

namespace {
// How often a missing customers' account is looked for again.
constexpr int accountPollMs = 2000;
} // namespace

int main(int argc, char* argv[])
{
    using namespace quendrix;
    CommandLine cli(QStringLiteral("quendrix-stationd"),
                    QStringLiteral("The station's system service: reads the command file under "
                                   "drive C, carries out the counter's orders through logind, "
                                   "answers the PAM module whether the customers' account may log "
                                   "in, and ends that account whole whenever the station locks."),
                    CommandLine::Kind::Console, CommandLine::Side::Station);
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
        return *status;
    bool silenceOk = false;
    const qint64 silence = cli.value(counterSilence).toLongLong(&silenceOk);
    // Under the counter's one-second tick a working counter would look silent.
    if (!silenceOk || silence < 2000)
        return cli.refuse(
            QStringLiteral("--counter-silence-ms takes a number of milliseconds, 2000 or more"));

    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    auto log = [&out](const QString& line) { out << "quendrix-stationd: " << line << Qt::endl; };
    station::SystemdNotify systemd;
    station::StationService::Options options;
    options.drive = DrivePaths(cli.settings().driveC);
    options.socketPath = cli.value(socket);
    options.loginSocketPath = cli.value(loginSocket);
    options.counterSilenceMs = silence;
    std::unique_ptr<station::StationService> service;
    const QByteArray kioskName = cli.value(kioskUser).toLocal8Bit();

    // The package starts the service before set-up made the customers'
    // account: it waits for it instead of failing again and again. Without
    // the service the PAM module refuses every login of that account.
    int failed = 0;
    auto startOnceTheAccountIsThere = [&]() -> bool {
        const passwd* kiosk = ::getpwnam(kioskName.constData());
        if (!kiosk)
            return false;
        options.kioskUid = kiosk->pw_uid;
        service =
            std::make_unique<station::StationService>(options, QDBusConnection::systemBus(), log);
        if (const QString err = service->start(); !err.isEmpty()) {
            log(err);
            // Seen at once by main, or through the running loop.
            failed = 1;
            QCoreApplication::exit(1);
            return true;
        }
        systemd.ready(QStringLiteral("serving the account %1").arg(cli.value(kioskUser)));
        return true;
    };
    QTimer waiting;
    const bool started = startOnceTheAccountIsThere();
    if (failed)
        return failed;
    if (!started) {
        const QString why =
            QStringLiteral("no user \"%1\" on this computer yet: waiting for it (--kiosk-user)")
                .arg(cli.value(kioskUser));
        log(why);
        systemd.ready(why);
        waiting.setInterval(accountPollMs);
        QObject::connect(&waiting, &QTimer::timeout, &app, [&] {
            if (startOnceTheAccountIsThere())
                waiting.stop();
        });
        waiting.start();
    }
    station::QuitOnSignals signals_;
    QObject::connect(&signals_, &station::QuitOnSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &app, [&] {
        if (service)
            service->finish();
        log(QStringLiteral("stopped"));
    });
    return app.exec();
}
