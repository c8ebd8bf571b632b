// quendrix-web: the owner's web page over head office.
#include "CommandLine.h"
#include "HeadOfficeOptions.h"
#include "HeadOfficeTarget.h"
#include "WebApp.h"
#include "WebServer.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>

int main(int argc, char* argv[])
{
    using quendrix::web::WebApp;
    quendrix::CommandLine cli(
        QStringLiteral("quendrix-web"),
        QStringLiteral("The owner's web page: every café's takings, events and running stations, "
                       "read at head office with a role that may only read. Owners are made "
                       "with quendrix-setup web-owner."));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Where to listen, ADDRESS:PORT [QUENDRIX_WEB_LISTEN; default: "
                       "127.0.0.1:8080]"),
        QStringLiteral("ADDRESS:PORT"));
    cli.addOption(listen);
    const quendrix::HeadOfficeOptions reports(
        cli, quendrix::HeadOfficeRole::Reports,
        QStringLiteral("Head office, a libpq address of a role in quendrix_reports, without a "
                       "password"),
        QString(), QStringLiteral("That role's password, in a file readable by its owner only"),
        QStringLiteral("~/.pgpass"));
    const QCommandLineOption owners(
        QStringLiteral("owners"),
        QStringLiteral("The owners file quendrix-setup web-owner writes [QUENDRIX_WEB_OWNERS; "
                       "default: /var/lib/quendrix-web/owners]"),
        QStringLiteral("FILE"));
    const QCommandLineOption certificate(
        QStringLiteral("tls-certificate"),
        QStringLiteral("Serve HTTPS with this PEM certificate (and its chain) "
                       "[QUENDRIX_WEB_TLS_CERTIFICATE]"),
        QStringLiteral("FILE"));
    const QCommandLineOption key(QStringLiteral("tls-key"),
                                 QStringLiteral("The certificate's PEM key [QUENDRIX_WEB_TLS_KEY]"),
                                 QStringLiteral("FILE"));
    const QCommandLineOption behindTls(
        QStringLiteral("behind-tls-proxy"),
        QStringLiteral("A reverse proxy on this computer serves HTTPS: cookies are sent only "
                       "over HTTPS, and the bound on failed logins counts the address the "
                       "proxy names in X-Forwarded-For [QUENDRIX_WEB_BEHIND_TLS_PROXY=1]"));
    for (const auto* option : {&owners, &certificate, &key, &behindTls})
        cli.addOption(*option);
    if (const auto status = cli.process(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    // The service keeps the English source texts; each page is translated
    // into its request's language.
    const auto env = QProcessEnvironment::systemEnvironment();
    const auto valueOf = [&](const QCommandLineOption& option, const char* variable,
                             const QString& fallback = {}) {
        if (cli.isSet(option))
            return cli.value(option);
        const QString v = env.value(QLatin1String(variable));
        return v.isEmpty() ? fallback : v;
    };
    const quendrix::HeadOfficeAddress reportsAt = reports.value(cli, env);
    const auto target = quendrix::HeadOfficeTarget::optional(reportsAt.uri, reportsAt.passwordFile);
    if (!target.ok())
        return cli.refuse(target.error() + u'.');
    if (!target.value())
        return cli.refuse(QStringLiteral("quendrix-web needs --head-office-reports URL."));

    QHostAddress address;
    quint16 port = 0;
    const QString where = valueOf(listen, "QUENDRIX_WEB_LISTEN", QStringLiteral("127.0.0.1:8080"));
    if (!quendrix::web::parseListen(where, &address, &port))
        return cli.refuse(QStringLiteral("--listen takes ADDRESS:PORT, not %1.").arg(where));
    const QString certFile = valueOf(certificate, "QUENDRIX_WEB_TLS_CERTIFICATE");
    const QString keyFile = valueOf(key, "QUENDRIX_WEB_TLS_KEY");
    if (certFile.isEmpty() != keyFile.isEmpty())
        return cli.refuse(QStringLiteral("--tls-certificate and --tls-key go together."));

    WebApp::Options options;
    options.ownersFile =
        valueOf(owners, "QUENDRIX_WEB_OWNERS", QStringLiteral("/var/lib/quendrix-web/owners"));
    options.headOffice = *target.value();
    const bool proxied =
        cli.isSet(behindTls) || env.value(QStringLiteral("QUENDRIX_WEB_BEHIND_TLS_PROXY")) == u'1';
    options.secureCookies = !certFile.isEmpty() || proxied;
    options.trustForwardedFor = proxied;
    quendrix::SystemClock clock;
    WebApp web(clock, options);
    quendrix::web::WebServer server(web);
    if (!certFile.isEmpty()) {
        if (const QString error = server.useTls(certFile, keyFile); !error.isEmpty()) {
            std::fprintf(stderr, "quendrix-web: %s\n", qPrintable(error));
            return 1;
        }
    }
    const quint16 bound = server.listen(address, port);
    if (bound == 0) {
        std::fprintf(stderr, "quendrix-web: cannot listen on %s.\n", qPrintable(where));
        return 1;
    }
    std::fprintf(stdout, "quendrix-web: listening on %s port %u (%s)\n",
                 qPrintable(address.toString()), unsigned(bound),
                 certFile.isEmpty() ? "HTTP" : "HTTPS");
    std::fflush(stdout);
    return app.exec();
}
