// Prints how long 1000 cards take, each on the disk before the next begins:
// once through the table directly, once as the window's run does it, one card
// per turn of the event loop. Usage: bench_cards [folder on the disk to measure]
#include "CardDatabase.h"
#include "CardRun.h"
#include "CardTable.h"
#include "RandomSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <cstdio>

using namespace quendrix;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::tempPath();
    QTemporaryDir dir(base + QStringLiteral("/bench-cards-XXXXXX"));
    const DrivePaths drive(dir.path());
    if (const QString err = CardDatabase::createBoth(drive); !err.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }
    constexpr int count = 1000;
    SystemRandom random;
    CardTable table(drive);
    if (const QString err = table.open(CardDatabase::Which::Cards); !err.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(err));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) {
        if (const CardTable::Added a = table.addCard({}, random); !a.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(a.error));
            return 1;
        }
    }
    const double direct = timer.nsecsElapsed() / 1e9;

    CardRun run(table, random);
    QEventLoop loop;
    QString error;
    QObject::connect(&run, &CardRun::finished, &loop, [&](const QString& e) {
        error = e;
        loop.quit();
    });
    timer.restart();
    run.start({CardCategory::Hour, CardKind::Internet, 0.5}, count);
    loop.exec();
    const double looped = timer.nsecsElapsed() / 1e9;
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    std::printf("1000 cards, each committed with synchronous=FULL (folder %s):\n",
                qPrintable(base));
    std::printf("  table directly:          %.3f s  (%.2f ms per card)\n", direct, direct);
    std::printf("  run through event loop:  %.3f s  (%.2f ms per card)\n", looped, looped);
    std::printf("  goal: under 3 s\n");
    return 0;
}
