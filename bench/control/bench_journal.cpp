// The cost of keeping the journal of running blocks: one atomic save per
// opening and per tick, so twelve a second with twelve slots running.
//   bench_journal [DIR] [SAVES]   (DIR: where to write; the disk of the server folder)
#include "BlockJournal.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace quendrix;
using test::ManualClock;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir(args.size() > 1 ? args.at(1) + QStringLiteral("/journal-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/journal-XXXXXX"));
    const int saves = args.size() > 2 ? args.at(2).toInt() : 1200;
    ManualClock clock;
    BlockJournal journal(dir.filePath(QStringLiteral("RunningBlocks.inf")),
                         BlockJournal::windowsPath(), clock);
    // Twelve blocks running, each tick rewriting the whole file.
    for (int slot = 0; slot < BlockJournal::slotCount; ++slot)
        journal.recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), 119, 60, false);
    std::vector<double> ms;
    ms.reserve(saves);
    QElapsedTimer timer;
    for (int k = 0; k < saves; ++k) {
        const int slot = k % BlockJournal::slotCount;
        if (slot == 0)
            clock.advanceSecs(1);
        const int left = 119 * 60 + 59 - k / BlockJournal::slotCount;
        timer.start();
        const bool ok = journal.recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), left / 60,
                                              left % 60, left % 60 == 0);
        ms.push_back(timer.nsecsElapsed() / 1e6);
        if (!ok) {
            std::fprintf(stderr, "save failed\n");
            return 1;
        }
    }
    std::sort(ms.begin(), ms.end());
    std::printf("journal saves of 12 running blocks in %s: %d saves\n", qPrintable(dir.path()),
                saves);
    std::printf("  median %.2f ms, 90th %.2f ms, 99th %.2f ms, worst %.2f ms\n", ms[ms.size() / 2],
                ms[ms.size() * 9 / 10], ms[ms.size() * 99 / 100], ms.back());
    std::printf("  twelve slots: %.1f ms of each second on the UI thread (median)\n",
                12 * ms[ms.size() / 2]);

    // As the program runs it: the save on the writer's thread, the caller
    // only hands over the bytes.
    journal.saveInBackground();
    std::vector<double> handed;
    handed.reserve(saves);
    QElapsedTimer whole;
    whole.start();
    for (int k = 0; k < saves; ++k) {
        const int slot = k % BlockJournal::slotCount;
        const int left = 100 * 60 - k / BlockJournal::slotCount;
        timer.start();
        journal.recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), left / 60, left % 60,
                              left % 60 == 0);
        handed.push_back(timer.nsecsElapsed() / 1e6);
    }
    journal.flush();
    std::sort(handed.begin(), handed.end());
    std::printf(" on the writer's thread (the program): caller's cost median %.3f ms, "
                "worst %.3f ms; all %d changes on disk after %.0f ms\n",
                handed[handed.size() / 2], handed.back(), saves, double(whole.elapsed()));
    return 0;
}
