// Time of one charge booking (detail row, day row, commit with a full sync),
// on the disk of the folder given (default: the current folder).
//   bench_booking [FOLDER] [BOOKINGS]
#include "ChargeBooking.h"
#include "Clock.h"
#include "RegionalSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quendrix;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.value(1, QDir::currentPath());
    const int count = std::max(1, args.value(2, QStringLiteral("200")).toInt());

    QTemporaryDir dir(folder + QStringLiteral("/bench-booking-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a folder in %s\n", qPrintable(folder));
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("Ledger.db"));
    if (const QString error = createLedgerDatabase(path); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    Ledger ledger(path);
    SystemClock clock;
    RegionalSettings regional;
    ChargeBooking booking(ledger, regional);
    if (const LedgerResult r = ledger.open(); !r.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(r.error));
        return 1;
    }

    std::vector<double> ms;
    ms.reserve(count);
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        timer.start();
        const LedgerResult r =
            booking.book(QStringLiteral("PC%1").arg(i % 12), QStringLiteral("15"), UsageKind::Games,
                         QStringLiteral("0.5"), clock.now());
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (!r.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
        ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    std::printf("bookings: %d on %s\n", count, qPrintable(dir.path()));
    std::printf("one booking: median %.3f ms, p90 %.3f ms, max %.3f ms, min %.3f ms\n", at(0.5),
                at(0.9), ms.back(), ms.front());
    return 0;
}
