// One station's register, as its own process, for the tests of stations that
// register at the same moment:
//   picker_register_station NET_ROOT SERVER STATION
// Prints "ready", waits for a line on stdin, registers, prints the outcome.
#include "Share.h"
#include "StationRegistrar.h"
#include "WaitClock.h"

#include <QCoreApplication>
#include <QTextStream>
#include <iostream>
#include <string>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::cerr << "usage: picker_register_station NET_ROOT SERVER STATION\n";
        return 2;
    }
    const QString netRoot = args.at(0);
    const QString station = args.at(2);
    LocalShare share(netRoot);
    picker::SteadyWaitClock clock;
    picker::StationRegistrar registrar(
        share, DrivePaths(netRoot + QLatin1Char('/') + station + QStringLiteral("/C")),
        [station] { return station; }, clock);

    std::cout << "ready" << std::endl;
    std::string go;
    std::getline(std::cin, go);
    const bool ok = registrar.registerWith(args.at(1));
    std::cout << (ok ? "registered" : qPrintable(registrar.lastError())) << std::endl;
    return ok ? 0 : 1;
}
