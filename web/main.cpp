// quendrix-web: the owner's web page over head office.
#include "CommandLine.h"
#include "HeadOfficeOptions.h"
#include "HeadOfficeTarget.h"
#include "WebApp.h"
#include "WebServer.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <cstdio>

namespace {

using quendrix::CommandLine;
using quendrix::web::WebApp;

// The service's own options; the head-office ones are added by their class.
struct WebOptions {
    // The default in this text is only for the reader; the one that takes effect is the fallback
    // in readSettings, so the two must change together. The same holds for the owners file.
    QCommandLineOption listen{
        QStringLiteral("listen"),
        QStringLiteral("Where to listen, ADDRESS:PORT [QUENDRIX_WEB_LISTEN; default: "
                       "127.0.0.1:8080]"),
        QStringLiteral("ADDRESS:PORT")};
    QCommandLineOption owners{
        QStringLiteral("owners"),
        QStringLiteral("The owners file quendrix-setup web-owner writes [QUENDRIX_WEB_OWNERS; "
                       "default: /var/lib/quendrix-web/owners]"),
        QStringLiteral("FILE")};
    QCommandLineOption certificate{
        QStringLiteral("tls-certificate"),
        QStringLiteral("Serve HTTPS with this PEM certificate (and its chain) "
                       "[QUENDRIX_WEB_TLS_CERTIFICATE]"),
        QStringLiteral("FILE")};
    QCommandLineOption key{QStringLiteral("tls-key"),
                           QStringLiteral("The certificate's PEM key [QUENDRIX_WEB_TLS_KEY]"),
                           QStringLiteral("FILE")};
    // A flag without a value. It does not turn on TLS here: with no certificate given, serve still
    // announces HTTP.
    QCommandLineOption behindTls{
        QStringLiteral("behind-tls-proxy"),
        QStringLiteral("A reverse proxy on this computer serves HTTPS: cookies are sent only "
                       "over HTTPS, and the bound on failed logins counts the address the "
                       "proxy names in X-Forwarded-For [QUENDRIX_WEB_BEHIND_TLS_PROXY=1]")};
    QCommandLineOption freshTakings{
        QStringLiteral("fresh-takings"),
        QStringLiteral("Read the takings afresh for every page instead of keeping them while "
                       "head office has not changed (to measure) [QUENDRIX_WEB_FRESH_TAKINGS=1]")};

    // After --listen and head office's options, as --help lists them.
    void addAfterHeadOffice(CommandLine& cli) const
    {
        // Pointers, so that the braced list does not copy the options. A new option must join this
        // list, or the command line will not know it.
        for (const auto* option : {&owners, &certificate, &key, &behindTls, &freshTakings})
            cli.addOption(*option);
    }
};

// Where to listen and with which certificate, as the options and variables say.
struct Listening {
    QHostAddress address;
    quint16 port = 0;
    // The address as it was typed, kept for the messages; address and port are parsed from it.
    QString where;
    // Either both this and the key are set, or both are empty, which means plain HTTP.
    QString certificate;
    QString key;
};

// The service's settings from its options and variables; an exit status
// after a refusal.
std::optional<int> readSettings(const CommandLine& cli, const WebOptions& o,
                                const quendrix::HeadOfficeOptions& reports,
                                WebApp::Options* options, Listening* listening)
{
    const auto env = QProcessEnvironment::systemEnvironment();
    // The command line wins, then the variable, then the fallback. A variable set to nothing
    // counts as unset, but an option given an empty value is taken as it is: an empty --listen
    // goes to parseListen and not to the default.
    const auto valueOf = [&](const QCommandLineOption& option, const char* variable,
                             const QString& fallback = {}) {
        if (cli.isSet(option))
            return cli.value(option);
        const QString v = env.value(QLatin1String(variable));
        return v.isEmpty() ? fallback : v;
    };
    // Only the exact value 1 switches a variable on; "true" or "yes" leaves it off. A variable of
    // 0 does not undo the option.
    const auto flag = [&](const QCommandLineOption& option, const char* variable) {
        return cli.isSet(option) || env.value(QLatin1String(variable)) == u'1';
    };
    const quendrix::HeadOfficeAddress reportsAt = reports.value(cli, env);
    const auto target = quendrix::HeadOfficeTarget::optional(reportsAt.uri, reportsAt.passwordFile);
    // Two refusals: an address that could not be used carries its own error text, while no address
    // at all passes this check and is caught by the next one.
    if (!target.ok())
        return cli.refuse(target.error() + u'.');
    if (!target.value())
        return cli.refuse(QStringLiteral("quendrix-web needs --head-office-reports URL."));
    listening->where = valueOf(o.listen, "QUENDRIX_WEB_LISTEN", QStringLiteral("127.0.0.1:8080"));
    if (!quendrix::web::parseListen(listening->where, &listening->address, &listening->port))
        return cli.refuse(
            QStringLiteral("--listen takes ADDRESS:PORT, not %1.").arg(listening->where));
    listening->certificate = valueOf(o.certificate, "QUENDRIX_WEB_TLS_CERTIFICATE");
    listening->key = valueOf(o.key, "QUENDRIX_WEB_TLS_KEY");
    // True when just one of the two is given. Both empty or both set passes.
    if (listening->certificate.isEmpty() != listening->key.isEmpty())
        return cli.refuse(QStringLiteral("--tls-certificate and --tls-key go together."));

    options->ownersFile =
        valueOf(o.owners, "QUENDRIX_WEB_OWNERS", QStringLiteral("/var/lib/quendrix-web/owners"));
    options->headOffice = *target.value();
    const bool proxied = flag(o.behindTls, "QUENDRIX_WEB_BEHIND_TLS_PROXY");
    // Cookies are bound to HTTPS whether TLS ends here or at the proxy. The forwarded address
    // counts only with the proxy flag: a certificate alone gives secureCookies true and
    // trustForwardedFor false.
    options->secureCookies = !listening->certificate.isEmpty() || proxied;
    options->trustForwardedFor = proxied;
    // The option asks for fresh reads, the setting for keeping them, hence the negation.
    options->keepTakings = !flag(o.freshTakings, "QUENDRIX_WEB_FRESH_TAKINGS");
    return std::nullopt;
}

// Runs until the event loop ends and returns its status, or 1 when the certificate or the address
// cannot be used.
int serve(QCoreApplication& app, const WebApp::Options& options, const Listening& listening)
{
    quendrix::SystemClock clock;
    // Declared before the server, which holds a reference to it, so that it is destroyed after it.
    WebApp web(clock, options);
    quendrix::web::WebServer server(web);
    if (!listening.certificate.isEmpty()) {
        // The certificate is loaded before listening starts, so a bad one ends the start with no
        // port opened.
        if (const QString error = server.useTls(listening.certificate, listening.key);
            !error.isEmpty()) {
            std::fprintf(stderr, "quendrix-web: %s\n", qPrintable(error));
            return 1;
        }
    }
    const quint16 bound = server.listen(listening.address, listening.port);
    if (bound == 0) {
        std::fprintf(stderr, "quendrix-web: cannot listen on %s.\n", qPrintable(listening.where));
        return 1;
    }
    std::fprintf(stdout, "quendrix-web: listening on %s port %u (%s)\n",
                 qPrintable(listening.address.toString()), unsigned(bound),
                 listening.certificate.isEmpty() ? "HTTP" : "HTTPS");
    // Output to a pipe or a file is buffered, and exec does not return while the service runs;
    // without the flush the line could stay unseen.
    std::fflush(stdout);
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    CommandLine cli(
        QStringLiteral("quendrix-web"),
        QStringLiteral("The owner's web page: every café's takings, events and running stations, "
                       "read at head office with a role that may only read. Owners are made "
                       "with quendrix-setup web-owner."));
    const WebOptions options;
    cli.addOption(options.listen);
    const quendrix::HeadOfficeOptions reports(
        cli, quendrix::HeadOfficeRole::Reports,
        QStringLiteral("Head office, a libpq address of a role in quendrix_reports, without a "
                       "password"),
        QString(), QStringLiteral("That role's password, in a file readable by its owner only"),
        QStringLiteral("~/.pgpass"));
    options.addAfterHeadOffice(cli);
    // Every option has to be added by now. A status here ends the program before the application
    // object exists.
    if (const auto status = cli.process(argc, argv))
        return *status;
    QCoreApplication app(argc, argv);
    // The service keeps the English source texts; each page is translated
    // into its request's language.
    WebApp::Options settings;
    Listening listening;
    // On a refusal the settings may be only partly filled, so they are used only when no status
    // comes back.
    if (const auto refused = readSettings(cli, options, reports, &settings, &listening))
        return *refused;
    return serve(app, settings, listening);
}
