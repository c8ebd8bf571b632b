// How soon the station follows its command file, and what the program weighs.
//
//   bench_station [changes] [rounds]
//
//   1. A change of line 5 to a lock change of the station, median and worst:
//      with the watcher (and the poll behind it), then with the poll alone.
//      Each change comes at a random moment of the poll's second, half of
//      them rewritten in place (as smbd writes), half replaced by rename
//      (as a local save does).
//   2. The resident memory of quendrix-station (--windowed, on the platform
//      of this session) once it has locked, opened and locked again, and of
//      quendrix-stationd.
//   3. The customers' account ended by the service, as a stand-in logind
//      hears TerminateUser, median and worst over rounds: after line 5 turns
//      "0", and after the time last written runs out with the counter silent
//      (the network gone), counted from the moment it ran out.
#include "CommandWatcher.h"
#include "FakeLogind.h"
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
#include <csignal>
#include <cstdio>
#include <pwd.h>
#include <unistd.h>

using namespace quendrix;
using namespace quendrix::station;

namespace {
class NoSession : public SessionControl {
public:
    void powerOff(Done done) override { done({}); }
    void logOff(Done done) override { done({}); }
};

QByteArray fileWith(bool open, int seconds = 330)
{
    return QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n") + (open ? "1" : "0") + "\r\n" +
           QByteArray::number(seconds % 60) + "\r\n" + QByteArray::number(seconds / 60) + "\r\n";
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

// The service and the session program as this user, over a drive C of their
// own, with a stand-in logind on a private bus.
class Station2 {
public:
    Station2()
    {
        QDir().mkpath(QFileInfo(command()).path());
        writeByRename(command(), fileWith(false));
        logind.heard = [this](const test::FakeLogind::Call& call) {
            if (call.method == QLatin1String("TerminateUser")) {
                ended.start();
                ++terminations;
            }
        };
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), bus.address());
        if (env.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() &&
            env.value(QStringLiteral("DISPLAY")).isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        service.setProcessEnvironment(env);
        program.setProcessEnvironment(env);
        follow(service, serviceLines);
        follow(program, programLines);
        service.start(QStringLiteral(QUENDRIX_STATION_SERVICE),
                      {QStringLiteral("--drive-c"), dir.path(), QStringLiteral("--kiosk-user"),
                       QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name),
                       QStringLiteral("--socket"), socket(), QStringLiteral("--login-socket"),
                       dir.path() + QStringLiteral("/login.sock")});
    }
    ~Station2()
    {
        for (QProcess* p : {&program, &service}) {
            p->kill();
            p->waitForFinished();
        }
    }
    QString command() const
    {
        return dir.path() +
               QStringLiteral("/Program Files/Vorlandix/QuendrixNet/command/command.inf");
    }
    void startProgram()
    {
        program.start(QStringLiteral(QUENDRIX_STATION_PROGRAM),
                      {QStringLiteral("--windowed"), QStringLiteral("--station-name"),
                       QStringLiteral("PC1"), QStringLiteral("--socket"), socket()});
    }
    // Waits (at most 10 s) until a line, or one starting so, has come count times.
    static void waitFor(const QStringList& lines, const QString& line, int count)
    {
        auto seen = [&] {
            return std::count_if(lines.begin(), lines.end(),
                                 [&](const QString& l) { return l.startsWith(line); });
        };
        for (int i = 0; i < 200 && seen() < count; ++i)
            wait(50);
    }

    QTemporaryDir dir;
    test::PrivateBus bus;
    test::FakeLogind logind{bus};
    QProcess service;
    QProcess program;
    QStringList serviceLines;
    QStringList programLines;
    QElapsedTimer ended;
    int terminations = 0;

private:
    QString socket() const { return dir.path() + QStringLiteral("/session.sock"); }
    static void follow(QProcess& p, QStringList& lines)
    {
        QObject::connect(&p, &QProcess::readyReadStandardOutput, [&p, &lines] {
            while (p.canReadLine())
                lines << QString::fromUtf8(p.readLine()).trimmed().section(QStringLiteral(": "), 1);
        });
    }
};

void memory()
{
    Station2 st;
    st.startProgram();
    Station2::waitFor(st.serviceLines, QStringLiteral("session program connected"), 1);
    writeByRename(st.command(), fileWith(true));
    Station2::waitFor(st.programLines, QStringLiteral("shown: TimeWindow"), 1);
    writeByRename(st.command(), fileWith(false));
    Station2::waitFor(st.programLines, QStringLiteral("shown: LockWindow"), 2);
    wait(2000);
    const auto [rss, hwm] = memoryOf(st.program.processId());
    const auto [serviceRss, serviceHwm] = memoryOf(st.service.processId());
    std::printf("quendrix-station resident memory: %.1f MB (peak %.1f MB), platform %s\n",
                double(rss) / 1024, double(hwm) / 1024,
                qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
                    ? "from the session"
                    : qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")));
    std::printf("quendrix-stationd resident memory: %.1f MB (peak %.1f MB)\n",
                double(serviceRss) / 1024, double(serviceHwm) / 1024);
}

// Paid time, then its end: line 5 "0" written (silent false), or nothing
// more written once seconds have run out (silent true). From that moment to
// the stand-in logind's TerminateUser.
void accountEnded(bool silent, int rounds)
{
    Station2 st;
    std::vector<double> ms;
    constexpr int seconds = 2;
    auto seen = [&st](const QString& start) {
        return int(std::count_if(st.serviceLines.cbegin(), st.serviceLines.cend(),
                                 [&](const QString& l) { return l.startsWith(start); }));
    };
    const QString opened = QStringLiteral("open");
    const QString closed = QStringLiteral("locked: line 5");
    // Locked by the file first, so each round's opening is one the service sees.
    Station2::waitFor(st.serviceLines, closed, 1);
    for (int i = 0; i < rounds; ++i) {
        const int openings = seen(opened);
        writeInPlace(st.command(), fileWith(true, silent ? seconds : 330));
        Station2::waitFor(st.serviceLines, opened, openings + 1);
        QElapsedTimer since;
        since.start();
        if (!silent)
            writeInPlace(st.command(), fileWith(false));
        for (int w = 0; w < 1000 && st.terminations <= i; ++w)
            wait(10);
        if (st.terminations <= i) {
            std::printf("no TerminateUser within 10 s; the service said:\n  %s\n",
                        qPrintable(st.serviceLines.join(QStringLiteral("\n  "))));
            return;
        }
        const double after = double(since.nsecsElapsed() - st.ended.nsecsElapsed()) / 1e6;
        ms.push_back(silent ? after - seconds * 1000.0 : after);
        const int closings = seen(closed);
        if (silent)
            writeInPlace(st.command(), fileWith(false));
        Station2::waitFor(st.serviceLines, closed, closings + (silent ? 1 : 0));
    }
    std::printf("%-34s -> account ended  %3zu rounds  median %7.1f ms  worst %7.1f ms\n",
                silent ? "time ran out, the counter silent" : "line 5 \"0\"", ms.size(),
                at(ms, 0.5), at(ms, 1.0));
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(2, atoi(argv[1])) : 40;
    latency(CommandWatcher::Mode::WatchAndPoll, "watcher and poll", changes);
    latency(CommandWatcher::Mode::PollOnly, "poll only", changes);
    memory();
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 20;
    accountEnded(false, rounds);
    accountEnded(true, rounds);
    return 0;
}
