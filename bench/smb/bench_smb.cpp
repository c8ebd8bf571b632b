// Figures of the SMB backend against real smbd stations; run through
// bench/smb/run.sh (harness with twelve live and four dead stations).
//   bench_smb [TICKS] [PACE_MS]
// Prints, measured in one run:
//  - tick to command file written, twelve live stations, through the
//    server's CommandFile and the station queues;
//  - a bare libsmbclient read-modify-write loop on the same stations (one
//    context, one station after the other, in place);
//  - the first again with one dead station among the twelve;
//  - from the first probe sent to every live light known, eight live and
//    four dead stations, new workers each time (as when the board is shown);
//  - the memory (PSS) of the counter program and its SMB workers with a
//    block open on each of the twelve live stations;
//  - the ratio of the first figure's median to the bare loop's;
//  - then, from a second run of this program with the stage times on
//    (QUENDRIX_STAGE_TIMES=1, "--stages"), the median of every stage of a
//    tick and of the board's first probe, cold and connected ahead.
//   bench_smb --hall [TICKS] [PACE_MS]  (bench/smb/hall.sh: a hundred live stations)
// Prints, for 12, 50 and 100 live stations in one run: tick to written
// (median, p99), the bare loop on the same stations, the board cold and with
// the stations connected ahead until every station is green, and the counter
// program with a block on each: its PSS with its SMB processes, and its CPU.
// Updates that fail are counted apart and left out of the latencies.
#include "CommandFile.h"
#include "LineBuffer.h"
#include "Paths.h"
#include "Settings.h"
#include "Share.h"
#include "SmbShare.h"
#include "StageTimes.h"
#include "StationPool.h"
#include "support/QueuedUpdate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <libsmbclient.h>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace quendrix;

namespace {

constexpr int timeoutMs = 2000;

struct Figures {
    std::vector<double> ms;
    int failed = 0; // not in ms
    void add(double v) { ms.push_back(v); }
    double at(double q)
    {
        if (ms.empty())
            return -1;
        std::sort(ms.begin(), ms.end());
        return ms[std::min(ms.size() - 1, std::size_t(q * double(ms.size())))];
    }
    void print(const char* what)
    {
        std::printf("%-52s n=%4zu  median %7.2f ms  p95 %7.2f ms  p99 %7.2f ms  max %7.2f ms  "
                    "failed %d\n",
                    what, ms.size(), at(0.5), at(0.95), at(0.99), at(1.0), failed);
    }
};

// The median of each stage (from one mark to the next) over the records of
// one kind, in the order the stages first came.
class StageTable {
public:
    void collect(const std::string& kind)
    {
        stages::setSink([this, kind](const std::string& k, const stages::Marks& marks) {
            if (k != kind && !(kind == "job" && (k == "prestart" || k == "listed")))
                return;
            for (std::size_t i = 1; i < marks.size(); ++i) {
                const std::string key = (k == kind ? std::string() : k + ": ") + marks[i - 1].name +
                                        " -> " + marks[i].name;
                if (!m_ms.count(key))
                    m_order.push_back(key);
                m_ms[key].add(
                    std::chrono::duration<double, std::milli>(marks[i].at - marks[i - 1].at)
                        .count());
            }
            if (k == kind) {
                ++m_records;
                m_total.add(
                    std::chrono::duration<double, std::milli>(marks.back().at - marks.front().at)
                        .count());
            }
        });
    }
    void print(const char* what)
    {
        stages::setSink({});
        std::printf("stages of %s (%d records; median ms, p95 ms, times seen)\n", what, m_records);
        for (const std::string& key : m_order) {
            Figures& f = m_ms[key];
            std::printf("  %-58s %8.3f %8.3f %5zu\n", key.c_str(), f.at(0.5), f.at(0.95),
                        f.ms.size());
        }
        std::printf("  %-58s %8.3f %8.3f %5zu\n", "whole, first mark to last", m_total.at(0.5),
                    m_total.at(0.95), m_total.ms.size());
    }

private:
    std::map<std::string, Figures> m_ms;
    std::vector<std::string> m_order;
    Figures m_total;
    int m_records = 0;
};

bool waitFor(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void idleUntil(const QElapsedTimer& clock, qint64 atMs)
{
    while (clock.elapsed() < atMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents,
                                        int(std::max<qint64>(1, atMs - clock.elapsed())));
}

std::shared_ptr<Share> programShare()
{
    Settings s = Settings::fromEnvironment();
    s.netRoot.clear();
    s.stationTimeoutMs = timeoutMs;
    return makeShare(s);
}

// Ticks through the server's own path; only the live stations' answers count.
Figures ticks(const QStringList& live, const QStringList& dead, int count, int paceMs)
{
    StationPool pool(programShare(), timeoutMs);
    Figures f;
    QElapsedTimer clock;
    clock.start();
    // Live answers per tick; -1 once the tick is given up on.
    auto answered = std::make_shared<std::vector<int>>(count + 1, 0);
    for (int tick = 0; tick <= count; ++tick) { // tick 0 connects, not timed
        idleUntil(clock, qint64(tick) * paceMs);
        for (const QString& name : live + dead) {
            QElapsedTimer sent;
            sent.start();
            const bool isLive = live.contains(name);
            test::queueUpdate(
                pool, name, test::tickLines(QString::number(59 - tick % 60), QStringLiteral("9")),
                [&f, answered, sent, isLive, tick](const IoResult& r) {
                    // A tick given up on below was counted as failed.
                    if (!isLive || answered->at(tick) < 0)
                        return;
                    ++answered->at(tick);
                    if (!r.ok()) {
                        if (++f.failed == 1)
                            std::printf("  first failure: %s\n", qPrintable(r.error));
                        return;
                    }
                    if (tick > 0)
                        f.add(double(sent.nsecsElapsed()) / 1e6);
                },
                QStringLiteral("tick"));
        }
        // A live station that has not answered within three bounds counts as failed.
        if (!waitFor([&] { return answered->at(tick) == live.size(); }, 3 * timeoutMs)) {
            f.failed += int(live.size()) - answered->at(tick);
            answered->at(tick) = -1;
        }
    }
    return f;
}

SMBCCTX* g_ctx = nullptr;
void guest(SMBCCTX*, const char*, const char*, char*, int, char* un, int unlen, char* pw, int pwlen)
{
    if (unlen > 0)
        un[0] = 0;
    if (pwlen > 0)
        pw[0] = 0;
}

// The floor: one context, each station in turn, in place.
Figures bareLoop(const QStringList& live, int count, int paceMs)
{
    g_ctx = smbc_new_context();
    smbc_setFunctionAuthDataWithContext(g_ctx, guest);
    smbc_init_context(g_ctx);
    smbc_setTimeout(g_ctx, timeoutMs);
    Figures f, single;
    QElapsedTimer clock;
    clock.start();
    for (int tick = 0; tick <= count; ++tick) {
        idleUntil(clock, qint64(tick) * paceMs);
        // Each station's figure runs from the tick, like the queued updates'.
        QElapsedTimer sinceTick;
        sinceTick.start();
        for (const QString& name : live) {
            const QByteArray url = "smb://" + name.toLatin1() +
                                   "/C/Program%20Files/Vorlandix/QuendrixNet/command/command.inf";
            QElapsedTimer t;
            t.start();
            SMBCFILE* file = smbc_getFunctionOpen(g_ctx)(g_ctx, url.constData(), O_RDWR, 0);
            if (!file) {
                ++f.failed;
                continue;
            }
            char buf[4096];
            const ssize_t n = smbc_getFunctionRead(g_ctx)(g_ctx, file, buf, sizeof buf);
            LineBuffer b(QByteArray(buf, int(std::max<ssize_t>(0, n))));
            b.put(6, QString::number(59 - tick % 60));
            b.put(7, QStringLiteral("9"));
            const QByteArray bytes = b.bytes();
            // Only a whole read, a whole write and the cut to length count as an update.
            bool done = n > 0 && smbc_getFunctionLseek(g_ctx)(g_ctx, file, 0, SEEK_SET) == 0;
            done = done &&
                   smbc_getFunctionWrite(g_ctx)(g_ctx, file, bytes.constData(),
                                                std::size_t(bytes.size())) == ssize_t(bytes.size());
            done = done && smbc_getFunctionFtruncate(g_ctx)(g_ctx, file, bytes.size()) == 0;
            done = smbc_getFunctionClose(g_ctx)(g_ctx, file) == 0 && done;
            if (!done) {
                ++f.failed;
                continue;
            }
            if (tick > 0) {
                f.add(double(sinceTick.nsecsElapsed()) / 1e6);
                single.add(double(t.nsecsElapsed()) / 1e6);
            }
        }
    }
    single.print("  (one bare read-modify-write alone)");
    smbc_free_context(g_ctx, 1);
    return f;
}

// From the board shown to every live station answered. Cold: nothing made
// before it, each probe starts its worker and makes its connection. Ahead:
// as the program does while the mode chooser waits (ServerApp::start), a
// worker started for each station and every listed station connected on its
// own queue (Share::connectAhead), so only the probes' reads remain.
Figures board(const QStringList& live, const QStringList& dead, int runs, bool ahead)
{
    Figures f;
    for (int run = 0; run < runs; ++run) {
        SmbShare::Options options;
        options.timeoutMs = timeoutMs;
        auto share = std::make_shared<SmbShare>(options);
        if (ahead)
            share->prestart(int(live.size() + dead.size()));
        StationPool pool(share, timeoutMs);
        int connected = 0;
        if (ahead) {
            pool.share().stationsListed(live + dead);
            for (const QString& name : live + dead) {
                const bool isLive = live.contains(name);
                // A kind of its own, so the stage tables of the board's
                // probes ("job") hold the probes only.
                pool.queue(name).submit(
                    [name](Share& s) {
                        s.connectAhead(name);
                        return IoResult::success();
                    },
                    [&connected, isLive](const IoResult&) { connected += isLive; },
                    QStringLiteral("connect"));
            }
            waitFor([&] { return connected == live.size(); }, 20000);
        }
        int green = 0;
        QString firstError;
        QElapsedTimer shown;
        shown.start();
        // As the board does when it is shown: the stations listed (again), then probed.
        pool.share().stationsListed(live + dead);
        for (const QString& name : live + dead) {
            const bool isLive = live.contains(name);
            pool.queue(name).submit(
                [name](Share& s) { return s.read(stationPath(name, win::markerFileTail)); },
                [&, isLive](const IoResult& r) {
                    green += isLive && r.ok();
                    if (isLive && !r.ok() && firstError.isEmpty())
                        firstError = r.error;
                });
        }
        if (waitFor([&] { return green == live.size(); }, 3 * timeoutMs))
            f.add(double(shown.nsecsElapsed()) / 1e6);
        else
            std::printf("  (run %d: not every live station answered: %s)\n", run,
                        qPrintable(firstError));
        // Let the dead stations' probes end before the next run.
        waitFor(
            [&] {
                for (const QString& n : dead)
                    if (pool.queue(n).pending())
                        return false;
                return true;
            },
            3 * timeoutMs);
    }
    return f;
}

// One station at a time, a new worker each: the first call (start the
// worker, connect) and the next (connection reused).
void coldStart(const QStringList& live)
{
    Figures first, second;
    for (const QString& name : live) {
        auto share = programShare();
        const QString unc = stationPath(name, win::markerFileTail);
        QElapsedTimer t;
        t.start();
        if (share->read(unc).ok())
            first.add(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        if (share->read(unc).ok())
            second.add(double(t.nsecsElapsed()) / 1e6);
    }
    first.print("first call, new worker (start + connect + read)");
    second.print("second call, connection reused");
}

// Proportional set size of a process, from the kernel, in kB; -1 if gone.
long pssKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("Pss:"))
            return line.mid(4).trimmed().split(' ').first().toLong();
    return -1;
}

// User and system time of a process so far, in clock ticks; -1 if gone.
qint64 cpuTicks(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray s = f.readAll();
    // Fields after the command's closing parenthesis: state is the first,
    // utime the twelfth, stime the thirteenth.
    const QList<QByteArray> after = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (after.size() < 13)
        return -1;
    return after.at(11).toLongLong() + after.at(12).toLongLong();
}

QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> out;
    for (const QString& d : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = d.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(d));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> after = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after.at(1).toLongLong() == parent)
            out << pid;
    }
    return out;
}

// The counter program (bench_smb_server, built as server/main.cpp builds it)
// lists the twelve live stations and opens a block on each; once they count,
// the memory of it and of its workers is added up.
void memory(const QStringList& live, int countSeconds)
{
    const QString root = qEnvironmentVariable("QUENDRIX_SMB_ROOT");
    const QString driveC = root + QStringLiteral("/") +
                           qEnvironmentVariable("QUENDRIX_SMB_SERVER") + QStringLiteral("/C");
    const QString serverFolder = DrivePaths(driveC).toLocal(win::serverFolder);
    QFile registry(
        DrivePaths(driveC).toLocal(win::serverFolder + QLatin1Char('\\') + win::registryRelative));
    if (!registry.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        registry.write(live.join(QStringLiteral("\r\n")).toLatin1() + "\r\n") < 0) {
        std::printf("memory: cannot write the station registry\n");
        return;
    }
    registry.close();
    QProcess server;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENDRIX_DRIVE_C"), driveC);
    env.insert(QStringLiteral("QUENDRIX_STATION_TIMEOUT_MS"), QString::number(timeoutMs));
    env.insert(QStringLiteral("QUENDRIX_STATIONS"),
               QString::number(std::max<qsizetype>(12, live.size())));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    server.setProcessEnvironment(env);
    server.setWorkingDirectory(serverFolder);
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_smb_server"),
                 QStringList());
    if (!server.waitForStarted() || !server.waitForReadyRead(60000) ||
        !server.readAll().contains("ready")) {
        std::printf("memory: the counter program did not get its blocks open\n");
        server.kill();
        server.waitForFinished();
        return;
    }
    // Let the blocks count a while, as at the counter.
    const qint64 pid = server.processId();
    const qint64 cpuBefore = cpuTicks(pid);
    QElapsedTimer counting;
    counting.start();
    QThread::sleep(countSeconds);
    const double cpuSeconds = double(cpuTicks(pid) - cpuBefore) / double(sysconf(_SC_CLK_TCK));
    const double cpuShare = 100.0 * cpuSeconds / (double(counting.elapsed()) / 1000.0);
    const long serverKb = pssKb(pid);
    long workersKb = 0;
    int workers = 0;
    // The workers and the spawner that forks them (its children).
    QList<qint64> helpers = childrenOf(pid);
    for (qsizetype i = 0; i < helpers.size(); ++i) {
        helpers += childrenOf(helpers.at(i));
        const long kb = pssKb(helpers.at(i));
        if (kb >= 0) {
            workersKb += kb;
            ++workers;
        }
    }
    std::printf("memory (PSS) after %d s with a block on each of %lld live stations:\n"
                "  counter program %.1f MB + %d SMB processes %.1f MB = %.1f MB in %d processes\n"
                "  counter program's CPU while the blocks count: %.1f %% of one core\n",
                countSeconds, qlonglong(live.size()), serverKb / 1024.0, workers,
                workersKb / 1024.0, (serverKb + workersKb) / 1024.0, workers + 1, cpuShare);
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished();
    }
}

} // namespace

// This program again, with the stage times on: the stage tables only.
void stagesRun(int count, int paceMs)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUENDRIX_STAGE_TIMES"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--stages"), QString::number(count), QString::number(paceMs)});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        std::printf("the stage times could not be taken\n");
}

int stageTables(const QStringList& live, const QStringList& dead, int count, int paceMs)
{
    if (!stages::on()) {
        std::fprintf(stderr, "--stages needs QUENDRIX_STAGE_TIMES=1\n");
        return 2;
    }
    std::printf("\n-- where the time goes (stage times on: these runs are a little slower) --\n");
    StageTable tick;
    tick.collect("tick");
    ticks(live, {}, count, paceMs);
    tick.print("a tick, 12 live");
    StageTable cold;
    cold.collect("job");
    board(live.mid(0, 8), dead.mid(0, 4), 5, false);
    cold.print("the board's first probe, cold workers, 8 live + 4 dead");
    StageTable warm;
    warm.collect("job");
    board(live.mid(0, 8), dead.mid(0, 4), 5, true);
    warm.print("the board's first probe, connected ahead, 8 live + 4 dead");
    return 0;
}

// A hall's figures at 12, 50 and 100 live stations, one after the other.
int hall(const QStringList& live, int count, int paceMs)
{
    std::printf("a hall: %d ticks, one every %d ms; time-out %d ms\n", count, paceMs, timeoutMs);
    for (const int n : {12, 50, 100}) {
        const QStringList stations = live.mid(0, n);
        const QByteArray at = " at " + QByteArray::number(n);
        std::printf("\n-- %d live stations --\n", n);
        Figures program = ticks(stations, {}, count, paceMs);
        program.print(("quendrix tick -> written" + at).constData());
        Figures bare = bareLoop(stations, count, paceMs);
        bare.print(("bare libsmbclient loop, tick -> written" + at).constData());
        std::printf("%-52s %.2f x\n", "ratio, quendrix median / bare median",
                    program.at(0.5) / bare.at(0.5));
        Figures cold = board(stations, {}, 5, false);
        cold.print(("board shown -> all green, cold" + at).constData());
        Figures warm = board(stations, {}, 5, true);
        warm.print(("board shown -> all green, connected ahead" + at).constData());
        memory(stations, 10);
    }
    return 0;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool stagesOnly = args.removeAll(QStringLiteral("--stages")) > 0;
    const bool hallOnly = args.removeAll(QStringLiteral("--hall")) > 0;
    const int count = args.size() > 0 ? args.at(0).toInt() : 30;
    const int paceMs = args.size() > 1 ? args.at(1).toInt() : 1000;
    const QStringList live =
        qEnvironmentVariable("QUENDRIX_SMB_LIVE").split(u' ', Qt::SkipEmptyParts);
    const QStringList dead =
        qEnvironmentVariable("QUENDRIX_SMB_DEAD").split(u' ', Qt::SkipEmptyParts);
    if (hallOnly) {
        if (live.size() < 100) {
            std::fprintf(stderr, "run through bench/smb/hall.sh (100 live stations)\n");
            return 2;
        }
        return hall(live, count, paceMs);
    }
    if (live.size() < 12 || dead.size() < 4) {
        std::fprintf(stderr, "run through bench/smb/run.sh (12 live, 4 dead stations)\n");
        return 2;
    }
    if (stagesOnly)
        return stageTables(live.mid(0, 12), dead, count, paceMs);
    std::printf("%d ticks, one every %d ms; time-out %d ms\n", count, paceMs, timeoutMs);
    memory(live.mid(0, 12), 10);
    coldStart(live);
    if (count == 0)
        return 0;
    Figures program = ticks(live, {}, count, paceMs);
    program.print("quendrix tick -> written, 12 live");
    Figures bare = bareLoop(live, count, paceMs);
    bare.print("bare libsmbclient loop, tick -> written, 12 live");
    std::printf("%-52s %.2f x  (goal <= 1.3 x, ideally 1.1 x)\n",
                "ratio, quendrix median / bare median, this run", program.at(0.5) / bare.at(0.5));
    ticks(live.mid(0, 11), dead.mid(0, 1), count, paceMs)
        .print("quendrix tick -> written, 11 live + 1 dead");
    Figures cold = board(live.mid(0, 8), dead.mid(0, 4), 10, false);
    cold.print("board shown -> all live green, 8 + 4 dead");
    Figures warm = board(live.mid(0, 8), dead.mid(0, 4), 10, true);
    warm.print("the same, connected before the board shows");
    std::printf("%-52s cold %.0f ms (goal < 500, ideally 300), started ahead %.0f ms (goal < "
                "150, ideally 100)\n",
                "board, medians", cold.at(0.5), warm.at(0.5));
    stagesRun(std::min(count, 20), paceMs);
    return 0;
}
