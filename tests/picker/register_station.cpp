// One station's register, as its own process, for the tests of stations that
// register at the same moment:
//   picker_register_station NET_ROOT SERVER STATION [STALE_MS]
// Prints "ready", waits for a line on stdin, registers, prints the outcome.
// STALE_MS: how long an unchanged lock stands before it counts as a dead one's.
#include "Clock.h"
#include "Share.h"
#include "StationRegistrar.h"

#include <QCoreApplication>
#include <QTextStream>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3 && args.size() != 4) {
        std::cerr << "usage: picker_register_station NET_ROOT SERVER STATION [STALE_MS]\n";
        return 2;
    }
    picker::LockTiming timing;
    if (args.size() == 4)
        timing.staleMs = args.at(3).toInt();
    const QString netRoot = args.at(0);
    const QString station = args.at(2);
    LocalShare share(netRoot);
    SystemClock clock;
    picker::StationRegistrar registrar(
        share, DrivePaths(netRoot + QLatin1Char('/') + station + QStringLiteral("/C")),
        [station] { return station; }, clock, timing);

    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const bool ok = registrar.registerWith(args.at(1));
    std::cout << (ok ? "registered" : qPrintable(registrar.lastError())) << std::endl;
    return ok ? 0 : 1;
}
