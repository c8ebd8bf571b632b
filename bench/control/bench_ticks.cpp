// How soon a tick reaches the station's command file, and where blocks end.
//
//   bench_ticks [seconds] [rounds]
//
// Twelve slots on local station folders, driven by the program's own timers,
// in one process:
//   1. all twelve answer (seconds, default 125): tick-to-file time, median and
//      worst, and how far each 2-minute block ends from 2 min 1 s after its
//      opening;
//   2. rounds (default 4) of 15 s with all twelve answering, each followed by
//      15 s with PC7's command file a pipe that nobody writes (what a hung
//      station or mount looks like to a reader): the tick-to-file figures of
//      the other eleven in both, side by side, and their ratio. Alternating
//      keeps a busy machine's ups and downs out of the comparison.
#include "BlockBooking.h"
#include "Clock.h"
#include "Messages.h"
#include "SetupTree.h"
#include "Share.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "SlotView.h"
#include "StationPool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>
#include <sys/stat.h>

using namespace quendrix;

namespace {

class BenchSlots : public SlotView {
public:
    QString minutes = QStringLiteral("2");
    QString stationName(int i) const override { return QStringLiteral("PC%1").arg(i + 1); }
    QString minutesText(int) const override { return minutes; }
    bool gamesChosen(int) const override { return true; }
    void showTime(int, const QString&, const QString&) override {}
    void showReachable(int, bool) override {}
};

class NoBooking : public BlockBooking {
public:
    QString tariff(bool) const override { return QStringLiteral("0.5"); }
    bool isNumber(const QString&) const override { return true; }
    QDateTime now() const override { return {}; }
    IoResult book(const OpenedBlock&) override { return IoResult::success(); }
};

constexpr int hungSlot = 6; // PC7

struct Figures {
    std::vector<double> latencyMs;   // tick to file written, answering stations
    std::vector<double> endOffsetMs; // block end minus (opening + 2 min 1 s)
    std::vector<double> lateTickMs;  // tick minus its due time
    // The same tick-to-file times, of the slots but PC7, with the second of
    // the run each was taken in.
    std::vector<std::pair<double, double>> elevenMs;
    int ticks = 0;
    int failed = 0; // answers that were not "written"

    std::vector<double> eleven(double withinSeconds) const
    {
        std::vector<double> out;
        for (const auto& [at, ms] : elevenMs)
            if (at < withinSeconds)
                out.push_back(ms);
        return out;
    }
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

Figures run(int seconds, bool oneHung)
{
    QTemporaryDir dir;
    for (int i = 0; i < defaultSlotCount; ++i) {
        const Result<> made =
            setup::createStationFolder(dir.path(), QStringLiteral("PC%1").arg(i + 1));
        if (!made) {
            std::fprintf(stderr, "%s\n", qPrintable(made.error()));
            std::exit(1);
        }
    }
    if (oneHung) {
        const QString command =
            setup::stationLocalPath(dir.path(), QStringLiteral("PC7"), win::commandFile);
        QFile::remove(command);
        if (::mkfifo(QFile::encodeName(command).constData(), 0600) != 0)
            qFatal("cannot make a pipe in PC7's command file's place");
    }
    auto share = std::make_shared<LocalShare>(dir.path());

    SystemClock clock;
    StationPool pool(share, 2000);
    BenchSlots view;
    NoBooking booking;
    RecordedMessages messages;
    QObject tools;
    SlotTimers timers(&tools, clock);
    SlotControl control(view, timers, pool, booking, messages);
    QObject::connect(&timers, &SlotTimers::ticked, &control, &SlotControl::TimerTimer);

    Figures f;
    // Milliseconds with their fractions, for the tick-to-file times.
    QElapsedTimer precise;
    precise.start();
    const auto preciseMs = [&] { return double(precise.nsecsElapsed()) / 1e6; };
    std::array<std::deque<double>, defaultSlotCount> waiting;
    std::array<qint64, defaultSlotCount> openedAt{};
    std::array<int, defaultSlotCount> tickNo{};
    QObject::connect(&control, &SlotControl::countdownChanged, [&](const CountdownEvent& e) {
        const qint64 now = clock.steadyMs();
        if (e.kind == CountdownEvent::Kind::Ticked) {
            ++f.ticks;
            ++tickNo[e.slot];
            f.lateTickMs.push_back(double(now - openedAt[e.slot] - 1000 * tickNo[e.slot]));
            waiting[e.slot].push_back(preciseMs());
        } else if (e.kind == CountdownEvent::Kind::Ended) {
            f.endOffsetMs.push_back(double(now - openedAt[e.slot] - 121000));
        }
    });
    QObject::connect(&control, &SlotControl::stationAnswered, [&](int slot, bool ok) {
        const double now = preciseMs();
        // The open flag answers first; only tick answers are timed.
        if (waiting[slot].empty())
            return;
        // A replaced tick is never answered: time the newest one sent.
        const double sent = waiting[slot].back();
        waiting[slot].clear();
        if (!ok) {
            ++f.failed;
            return;
        }
        f.latencyMs.push_back(now - sent);
        if (slot != hungSlot)
            f.elevenMs.push_back({sent / 1000.0, now - sent});
    });

    // Openings spread over the first second, as an operator's clicks would be.
    for (int i = 0; i < defaultSlotCount; ++i) {
        QTimer::singleShot(i * 80, &control, [&, i] {
            openedAt[i] = clock.steadyMs();
            control.BitBtnOpenClick(i);
        });
    }
    QTimer::singleShot(seconds * 1000, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    for (int i = 0; i < defaultSlotCount; ++i)
        timers.stop(i);
    // Let the last writes finish before the folders go.
    QTimer::singleShot(300, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
    return f;
}

void print(const char* title, const Figures& f)
{
    std::printf("%s\n", title);
    std::printf("  ticks handled             %d (%d answered not written)\n", f.ticks, f.failed);
    std::printf(
        "  tick to file written      median %.2f ms, 99th %.2f ms, worst %.2f ms (%zu writes)\n",
        percentile(f.latencyMs, 0.5), percentile(f.latencyMs, 0.99), percentile(f.latencyMs, 1.0),
        f.latencyMs.size());
    std::printf("  tick behind its due time  median %.1f ms, worst %.1f ms\n",
                percentile(f.lateTickMs, 0.5), percentile(f.lateTickMs, 1.0));
    if (!f.endOffsetMs.empty())
        std::printf(
            "  2-minute blocks ended     %zu; end minus (opening + 2 min 1 s): "
            "median %+.1f ms, worst %+.1f ms\n",
            f.endOffsetMs.size(), percentile(f.endOffsetMs, 0.5),
            *std::max_element(f.endOffsetMs.begin(), f.endOffsetMs.end(),
                              [](double a, double b) { return std::abs(a) < std::abs(b); }));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 125;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 4;
    constexpr int segment = 15;
    print("Twelve slots, local station folders, 2-minute blocks:", run(seconds, false));

    std::vector<double> before, beside;
    Figures hung;
    for (int r = 0; r < rounds; ++r) {
        const std::vector<double> a = run(segment, false).eleven(segment);
        before.insert(before.end(), a.begin(), a.end());
        const Figures b = run(segment, true);
        const std::vector<double> c = b.eleven(segment);
        beside.insert(beside.end(), c.begin(), c.end());
        hung.ticks += b.ticks;
        hung.failed += b.failed;
    }
    std::printf("The eleven other slots, tick to file written, %d rounds of %d s each way:\n",
                rounds, segment);
    std::printf("  all twelve live           median %.2f ms, 99th %.2f ms, worst %.2f ms (%zu)\n",
                percentile(before, 0.5), percentile(before, 0.99), percentile(before, 1.0),
                before.size());
    std::printf("  beside the hung PC7       median %.2f ms, 99th %.2f ms, worst %.2f ms (%zu); "
                "%d ticks, %d answered not written\n",
                percentile(beside, 0.5), percentile(beside, 0.99), percentile(beside, 1.0),
                beside.size(), hung.ticks, hung.failed);
    const double ratio = percentile(beside, 0.5) / std::max(0.001, percentile(before, 0.5));
    std::printf("  ratio, beside / all live  median %.2f (goal <= 1.2), 99th %.2f\n", ratio,
                percentile(beside, 0.99) / std::max(0.001, percentile(before, 0.99)));
    return 0;
}
