// How soon a tick reaches the station's command file, and where blocks end.
//
//   bench_ticks [seconds]
//
// Twelve slots on local station folders, driven by the program's own timers:
//   1. all twelve answer: tick-to-file time, median and worst, and how far
//      each 2-minute block ends from 2 min 1 s after its opening;
//   2. one station never answers: the same tick-to-file figures for the
//      other eleven.
#include "BlockBooking.h"
#include "Messages.h"
#include "MonotonicClock.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "SlotView.h"
#include "StationPool.h"
#include "support/BlockingShare.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <deque>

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
    QWidget* messageParent() const override { return nullptr; }
};

class NoBooking : public BlockBooking {
public:
    QString tariff(bool) const override { return QStringLiteral("0.5"); }
    bool isNumber(const QString&) const override { return true; }
    IoResult book(int, const QString&, int, bool, const QString&) override
    {
        return IoResult::success();
    }
};

struct Figures {
    std::vector<double> latencyMs;   // tick to file written, answering stations
    std::vector<double> endOffsetMs; // block end minus (opening + 2 min 1 s)
    std::vector<double> lateTickMs;  // tick minus its due time
    int ticks = 0;
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[size_t(p * double(v.size() - 1) + 0.5)];
}

Figures run(int seconds, bool oneSilent)
{
    QTemporaryDir dir;
    for (int i = 0; i < SlotControl::slotCount; ++i)
        setup::createStationFolder(dir.path(), QStringLiteral("PC%1").arg(i + 1));
    auto share = std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(dir.path()));
    const int silent = 6;
    if (oneSilent)
        share->block(QStringLiteral("PC%1").arg(silent + 1));

    SteadyClock clock;
    StationPool pool(share, 2000);
    BenchSlots view;
    NoBooking booking;
    RecordedMessages messages;
    QObject tools;
    SlotTimers timers(&tools, clock);
    SlotControl control(view, timers, pool, booking, messages);
    QObject::connect(&timers, &SlotTimers::ticked, &control, &SlotControl::TimerTimer);

    Figures f;
    std::array<std::deque<qint64>, SlotControl::slotCount> waiting;
    std::array<qint64, SlotControl::slotCount> openedAt{};
    std::array<int, SlotControl::slotCount> tickNo{};
    QObject::connect(&control, &SlotControl::countdownChanged, [&](const CountdownEvent& e) {
        const qint64 now = clock.msecs();
        if (e.kind == CountdownEvent::Kind::Ticked) {
            ++f.ticks;
            ++tickNo[e.slot];
            f.lateTickMs.push_back(double(now - openedAt[e.slot] - 1000 * tickNo[e.slot]));
            waiting[e.slot].push_back(now);
        } else if (e.kind == CountdownEvent::Kind::Ended) {
            f.endOffsetMs.push_back(double(now - openedAt[e.slot] - 121000));
        }
    });
    QObject::connect(&control, &SlotControl::stationAnswered, [&](int slot, bool ok) {
        const qint64 now = clock.msecs();
        // The open flag answers first; only tick answers are timed.
        if (!ok || waiting[slot].empty())
            return;
        // A replaced tick is never answered: time the newest one sent.
        const qint64 sent = waiting[slot].back();
        waiting[slot].clear();
        f.latencyMs.push_back(double(now - sent));
    });

    // Openings spread over the first second, as an operator's clicks would be.
    for (int i = 0; i < SlotControl::slotCount; ++i) {
        QTimer::singleShot(i * 80, &control, [&, i] {
            openedAt[i] = clock.msecs();
            control.BitBtnOpenClick(i);
        });
    }
    QTimer::singleShot(seconds * 1000, qApp, &QCoreApplication::quit);
    qApp->exec();
    for (int i = 0; i < SlotControl::slotCount; ++i)
        timers.stop(i);
    share->release();
    // Let the silent station's last write finish before its folder goes.
    QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    qApp->exec();
    return f;
}

void print(const char* title, const Figures& f)
{
    std::printf("%s\n", title);
    std::printf("  ticks handled             %d\n", f.ticks);
    std::printf(
        "  tick to file written      median %.1f ms, 99th %.1f ms, worst %.1f ms (%zu writes)\n",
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
    print("Twelve slots, local station folders, 2-minute blocks:", run(seconds, false));
    print("Twelve slots, PC7 never answers (figures of the other eleven):",
          run(std::min(seconds, 30), true));
    return 0;
}
