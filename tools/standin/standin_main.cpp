// quendrix-logind-standin: a private D-Bus bus with a stand-in for
// systemd-logind on it, for the demo's station. It prints the bus's address,
// then one line per call it gets; it never powers anything off. The account
// running it has one session; once ended, a new one takes its place, as the
// automatic login would bring.
#include "FakeLogind.h"
#include "QuitOnSignals.h"

#include <QCoreApplication>
#include <QTextStream>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    quendrix::test::PrivateBus bus;
    if (bus.address().isEmpty()) {
        QTextStream(stderr) << "quendrix-logind-standin: " << bus.error() << Qt::endl;
        return 1;
    }
    quendrix::test::FakeLogind logind(bus);
    if (!logind.registered()) {
        QTextStream(stderr) << "quendrix-logind-standin: cannot serve on the bus" << Qt::endl;
        return 1;
    }
    int number = 1;
    auto newSession = [&] {
        const QString id = QStringLiteral("demo%1").arg(number++);
        logind.sessions = {
            {id, uint(::getuid()), QString(), QStringLiteral("seat0"),
             QDBusObjectPath(QStringLiteral("/org/freedesktop/login1/session/") + id)}};
    };
    newSession();
    logind.heard = [&](const quendrix::test::FakeLogind::Call& call) {
        QStringList args;
        for (const QVariant& a : call.args)
            args << a.toString();
        out << "logind stand-in: " << call.method << ' ' << args.join(u' ') << Qt::endl;
        // The account ended, the greeter shows: no session comes back by itself.
        if (call.method == QLatin1String("TerminateSession"))
            newSession();
    };
    out << bus.address() << Qt::endl;
    quendrix::station::QuitOnSignals signals_;
    QObject::connect(&signals_, &quendrix::station::QuitOnSignals::quitRequested, &app,
                     [] { QCoreApplication::exit(0); });
    return app.exec();
}
