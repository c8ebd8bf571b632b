// Books one games block after another into the ledger named on the command
// line and prints "booked <Auto>" as each booking returns; the durability
// test kills it with SIGKILL.
#include "ChargeBooking.h"
#include "Clock.h"
#include "RegionalSettings.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    using namespace quendrix;
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Ledger ledger(QString::fromLocal8Bit(argv[1]));
    SystemClock clock;
    RegionalSettings regional{QLocale::c()};
    regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
    ChargeBooking booking(ledger, regional);
    for (int i = 0; i < 100000; ++i) {
        const Result<qint64> r = booking.book(QStringLiteral("PC7"), QStringLiteral("15"),
                                              UsageKind::Games, QStringLiteral("0.5"), clock.now());
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error()));
            return 1;
        }
        std::printf("booked %lld\n", static_cast<long long>(r.value()));
        std::fflush(stdout);
    }
    return 0;
}
