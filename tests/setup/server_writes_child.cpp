// Does one of the counter programs' own writes in the server tree under the
// drive-C folder given, as whichever user runs it: exit 0 when it was
// stored, 1 with the reason on stderr when it was refused.
//   server_writes_child DRIVE_C tariffs|card-prices|journal|booking|card
#include "BlockJournal.h"
#include "CardPrices.h"
#include "CardTable.h"
#include "ChargeBooking.h"
#include "Clock.h"
#include "JournalWriter.h"
#include "LineBuffer.h"
#include "RandomSource.h"
#include "RegionalSettings.h"
#include "TariffFile.h"

#include <QCoreApplication>
#include <cstdio>

using namespace quendrix;

namespace {
// Each branch gives back an empty string when its write was stored and the reason otherwise. main
// turns any text at all into exit status 1.
QString write(const DrivePaths& drive, const QString& what)
{
    if (what == QLatin1String("tariffs")) {
        LineBuffer buffer;
        const TariffFile file(drive);
        // The file is loaded before it is saved, so a file that cannot be read ends here with the
        // read's error and nothing is written.
        if (const IoResult r = file.load(buffer); !r.ok())
            return r.error;
        const IoResult r = file.save(buffer, QStringLiteral("0.7"), QStringLiteral("0.4"));
        return r.ok() ? QString() : r.error;
    }
    if (what == QLatin1String("card-prices"))
        return CardPrices(drive).save(QStringLiteral("1"), QStringLiteral("2")).error();
    if (what == QLatin1String("journal")) {
        JournalWriter writer(drive.toLocal(BlockJournal::windowsPath()),
                             BlockJournal::windowsPath());
        writer.submit("QuendrixRunningBlocks\t2\r\n");
        // The result is asked for only after the flush. If there is still none, the answer is
        // "nothing saved" and not success.
        writer.flush();
        const auto r = writer.lastResult();
        return r && r->ok() ? QString() : r ? r->error : QStringLiteral("nothing saved");
    }
    if (what == QLatin1String("booking")) {
        Ledger ledger(Ledger::localPath(drive));
        SystemClock clock;
        RegionalSettings regional{QLocale::c()};
        ChargeBooking booking(ledger, regional);
        const Result<qint64> r = booking.book(QStringLiteral("PC1"), QStringLiteral("15"),
                                              UsageKind::Games, QStringLiteral("0.5"), clock.now());
        return r.ok() ? QString() : r.error();
    }
    if (what == QLatin1String("card")) {
        CardTable table(drive);
        // The table is opened before a card is added, and an error from opening ends the try.
        if (QString err = table.open(CardDatabase::Which::Cards); !err.isEmpty())
            return err;
        SystemRandom random;
        const auto added = table.addCard({}, random);
        return added.ok() ? QString() : added.error;
    }
    // A misspelt name counts as a failure, so it cannot pass for a stored write.
    return QStringLiteral("unknown write %1").arg(what);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // argc counts the program's own name, so 3 means the folder and the write. Status 2 keeps a
    // wrong call apart from a refused write, which gives 1.
    if (argc != 3)
        return 2;
    const QString error =
        write(DrivePaths(QString::fromLocal8Bit(argv[1])), QString::fromLocal8Bit(argv[2]));
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
