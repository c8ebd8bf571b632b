// The cost of keeping the journal of running blocks: one change per opening
// and per tick, so N a second with N slots running.
//   bench_journal [DIR] [CHANGES] [SECONDS] [STATIONS]
//   (DIR: where to write, the disk of the server folder; CHANGES: the burst;
//   SECONDS: how long the run at the program's pace lasts; STATIONS: the
//   blocks running, 12 unless given)
// Prints:
//  - one atomic save on the caller's thread, what each change would cost the
//    UI thread without the writer;
//  - as the program runs it, the saves on the writer's thread: at the
//    program's pace (twelve changes a second, one slot after the other) and
//    in a burst. For each: the UI thread's cost per change, the saves really
//    made, the time of each save, and how long a change waited until a save
//    carrying it was on disk.
#include "BlockJournal.h"
#include "JournalWriter.h"
#include "support/ManualClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

using namespace quendrix;
using test::ManualClock;

namespace {

struct Figures {
    std::vector<double> ms;
    void add(double v) { ms.push_back(v); }
    double at(double q)
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? -1 : ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
    void print(const char* what)
    {
        std::printf("    %-26s median %7.3f ms  99th %7.3f ms  worst %7.3f ms\n", what, at(0.5),
                    at(0.99), at(1.0));
    }
};

double msBetween(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

int stations = defaultSlotCount;

// A block running in every slot; change k is a tick of slot k % stations.
bool change(BlockJournal& journal, int k)
{
    const int slot = k % stations;
    const int left = 119 * 60 + 59 - k / stations;
    return journal.recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), left / 60, left % 60,
                                 left % 60 == 0);
}

void fillAll(BlockJournal& journal)
{
    for (int slot = 0; slot < stations; ++slot)
        journal.recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), 119, 60, false);
}

// As the program keeps it: changes handed to the writer's thread, paceMs
// apart (0: one right after the other).
void asTheProgram(const QString& path, int changes, double paceMs, const char* title)
{
    ManualClock clock;
    BlockJournal journal(path, BlockJournal::windowsPath(), clock, stations);
    fillAll(journal);
    std::mutex mutex;
    Figures saveMs, waitedMs;
    int saves = 0, failed = 0;
    journal.saveInBackground([&](const JournalSaveTimes& t) {
        std::lock_guard lock(mutex);
        ++saves;
        failed += !t.ok;
        saveMs.add(msBetween(t.started, t.finished));
        waitedMs.add(msBetween(t.since, t.finished));
    });
    Figures uiMs;
    QElapsedTimer run, one;
    run.start();
    for (int k = 0; k < changes; ++k) {
        if (paceMs > 0) {
            const auto due = std::chrono::nanoseconds(qint64(k * paceMs * 1e6));
            std::this_thread::sleep_for(due - std::chrono::nanoseconds(run.nsecsElapsed()));
        }
        if (k % stations == 0)
            clock.advanceSecs(1);
        one.start();
        change(journal, k);
        uiMs.add(double(one.nsecsElapsed()) / 1e6);
    }
    journal.flush();
    std::lock_guard lock(mutex);
    std::printf("  %s: %d changes in %.0f ms\n", title, changes, double(run.elapsed()));
    uiMs.print("UI thread, per change");
    std::printf("    saves made: %d of %d changes (%d failed)\n", saves, changes, failed);
    saveMs.print("each save");
    waitedMs.print("change -> on disk");
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTemporaryDir dir(args.size() > 1 ? args.at(1) + QStringLiteral("/journal-XXXXXX")
                                      : QDir::tempPath() + QStringLiteral("/journal-XXXXXX"));
    const int changes = args.size() > 2 ? args.at(2).toInt() : 600;
    const int seconds = args.size() > 3 ? args.at(3).toInt() : 10;
    stations = args.size() > 4 ? std::clamp(args.at(4).toInt(), 1, maxSlotCount) : stations;
    const QString path = dir.filePath(QStringLiteral("RunningBlocks.inf"));
    std::printf("journal of %d running blocks in %s\n", stations, qPrintable(dir.path()));

    {
        ManualClock clock;
        BlockJournal journal(path, BlockJournal::windowsPath(), clock, stations);
        fillAll(journal);
        Figures ms;
        QElapsedTimer one;
        for (int k = 0; k < changes; ++k) {
            if (k % stations == 0)
                clock.advanceSecs(1);
            one.start();
            const bool ok = change(journal, k);
            ms.add(double(one.nsecsElapsed()) / 1e6);
            if (!ok) {
                std::fprintf(stderr, "save failed\n");
                return 1;
            }
        }
        std::printf(
            "  without the writer, one save per change on the caller's thread: %d changes\n",
            changes);
        ms.print("each save");
    }
    std::printf(" the program (saves on the writer's thread):\n");
    const QByteArray pace = QByteArray::number(stations) + " changes a second";
    asTheProgram(path, stations * seconds, 1000.0 / stations, pace.constData());
    asTheProgram(path, changes, 0, "all at once");
    return 0;
}
