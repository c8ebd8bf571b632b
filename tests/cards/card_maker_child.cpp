// Makes cards in the card table under the drive-C folder given until it is
// killed, printing each card number once its card is on the disk.
#include "CardTable.h"
#include "RandomSource.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    quendrix::CardTable table(quendrix::DrivePaths(QString::fromLocal8Bit(argv[1])));
    if (!table.open(quendrix::CardDatabase::Which::Cards).isEmpty())
        return 1;
    quendrix::SystemRandom random;
    for (;;) {
        const auto added = table.addCard({}, random);
        if (!added.ok())
            return 1;
        std::printf("%s\n", qPrintable(added.num));
        std::fflush(stdout);
    }
}
