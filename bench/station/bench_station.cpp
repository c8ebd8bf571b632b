// How soon the station follows its command file, and what the program weighs.
//
//   bench_station [changes]
//
//   1. A change of line 5 to a lock change of the station, median and worst:
//      with the watcher (and the poll behind it), then with the poll alone.
//      Each change comes at a random moment of the poll's second, half of
//      them rewritten in place (as smbd writes), half replaced by rename
//      (as a local save does).
//   2. The resident memory of quendrix-station (--windowed, on the platform
//      of this session) once it has locked, opened and locked again.
#include "CommandWatcher.h"
#include "SessionControl.h"
#include "Station.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

using namespace quendrix;
using namespace quendrix::station;

namespace {
class NoSession : public SessionControl {
public:
    void powerOff(Done done) override { done({}); }
    void logOff(Done done) override { done({}); }
};

QByteArray fileWith(bool open)
{
    return QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n") + (open ? "1" : "0") + "\r\n30\r\n5\r\n";
}

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) {
        f.write(bytes);
        f.resize(bytes.size());
    }
}

void writeByRename(const QString& path, const QByteArray& bytes)
{
    QFile f(path + QStringLiteral(".new"));
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
    f.close();
    std::rename(qPrintable(path + QStringLiteral(".new")), qPrintable(path));
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double at(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void latency(CommandWatcher::Mode mode, const char* name, int changes)
{
    QTemporaryDir dir;
    const DrivePaths drive(dir.path());
    NoSession session;
    Station station(drive, session);
    QDir().mkpath(QFileInfo(station.commandPath()).path());
    writeByRename(station.commandPath(), fileWith(false));
    CommandWatcher watcher(station.commandPath(), mode);
    QObject::connect(&watcher, &CommandWatcher::checkDue, &station, &Station::check);
    QElapsedTimer since;
    std::vector<double> inPlace, renamed;
    bool waiting = false;
    QEventLoop loop;
    QObject::connect(&station, &Station::lockChanged, &loop, [&] {
        if (waiting) {
            waiting = false;
            loop.quit();
        }
    });
    station.start();
    watcher.start();
    for (int i = 0; i < changes; ++i) {
        wait(QRandomGenerator::global()->bounded(1000));
        const bool byRename = i % 2 == 1;
        const QByteArray bytes = fileWith(station.locked());
        waiting = true;
        since.start();
        if (byRename)
            writeByRename(station.commandPath(), bytes);
        else
            writeInPlace(station.commandPath(), bytes);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit); // a lost change shows as 10 s
        loop.exec();
        (byRename ? renamed : inPlace).push_back(double(since.nsecsElapsed()) / 1e6);
    }
    std::vector<double> all = inPlace;
    all.insert(all.end(), renamed.begin(), renamed.end());
    std::printf("%-16s %3zu changes  median %7.1f ms  90%% %7.1f ms  worst %7.1f ms"
                "   (in place: median %.1f worst %.1f; by rename: median %.1f worst %.1f)\n",
                name, all.size(), at(all, 0.5), at(all, 0.9), at(all, 1.0), at(inPlace, 0.5),
                at(inPlace, 1.0), at(renamed, 0.5), at(renamed, 1.0));
}

// VmRSS and VmHWM of a process, in kB.
std::pair<long, long> memoryOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    long rss = 0, hwm = 0;
    if (!status.open(QIODevice::ReadOnly))
        return {0, 0};
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            rss = line.mid(6).trimmed().split(' ').first().toLong();
        if (line.startsWith("VmHWM:"))
            hwm = line.mid(6).trimmed().split(' ').first().toLong();
    }
    return {rss, hwm};
}

void memory()
{
    QTemporaryDir dir;
    const QString command =
        dir.path() + QStringLiteral("/Program Files/Vorlandix/QuendrixNet/command/command.inf");
    QDir().mkpath(QFileInfo(command).path());
    writeByRename(command, fileWith(false));
    QProcess program;
    QStringList lines;
    QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] {
        while (program.canReadLine())
            lines << QString::fromUtf8(program.readLine()).trimmed();
    });
    program.start(QStringLiteral(QUENDRIX_STATION_PROGRAM),
                  {QStringLiteral("--windowed"), QStringLiteral("--drive-c"), dir.path(),
                   QStringLiteral("--station-name"), QStringLiteral("PC1")});
    auto waitFor = [&](const QString& line, int count) {
        for (int i = 0; i < 200 && lines.count(QStringLiteral("quendrix-station: ") + line) < count;
             ++i)
            wait(50);
    };
    waitFor(QStringLiteral("shown: LockWindow"), 1);
    writeByRename(command, fileWith(true));
    waitFor(QStringLiteral("shown: TimeWindow"), 1);
    writeByRename(command, fileWith(false));
    waitFor(QStringLiteral("shown: LockWindow"), 2);
    wait(2000);
    const auto [rss, hwm] = memoryOf(program.processId());
    std::printf("quendrix-station resident memory: %.1f MB (peak %.1f MB), platform %s\n",
                double(rss) / 1024, double(hwm) / 1024,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                    ? "from the session"
                    : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    program.terminate();
    program.waitForFinished();
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(2, atoi(argv[1])) : 40;
    latency(CommandWatcher::Mode::WatchAndPoll, "watcher and poll", changes);
    latency(CommandWatcher::Mode::PollOnly, "poll only", changes);
    memory();
    return 0;
}
