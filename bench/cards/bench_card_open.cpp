// A card typed at each of twelve stations at once, until the station's
// service has the counter's "opened": the service's card door writes the
// request on its own folder, the counter's card requests read it over the
// stations' shares (SMB beside tests/smb/harness.sh, else local folders) and
// open the slot. Prints the median and 95th percentile, and what card
// working adds on the counter's thread each second (one poll round).
//   bench/cards/run.sh BUILD_DIR [ROUNDS]
#include "CardDesk.h"
#include "CardDoor.h"
#include "CardRedemption.h"
#include "CardRequest.h"
#include "CardRequests.h"
#include "Clock.h"
#include "LocalFiles.h"
#include "Messages.h"
#include "Settings.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "StationPool.h"
#include "UsageKind.h"
#include "control/SlotFixture.h"
#include "support/Answered.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>

using namespace quendrix;

namespace {
class NoMessages : public Messages {
public:
    void say(QWidget*, const QString&) override {}
    void error(QWidget*, const QString&) override {}
    bool ask(QWidget*, const QString&) override { return true; }
};

double percentile(QList<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(std::min<qsizetype>(v.size() - 1, qsizetype(p * v.size())));
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const QString smbRoot = qEnvironmentVariable("QUENDRIX_SMB_ROOT");
    const QStringList live =
        qEnvironmentVariable("QUENDRIX_SMB_LIVE").split(u' ', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    QStringList stations;
    QString net;
    std::shared_ptr<Share> share;
    Settings settings = Settings::fromEnvironment();
    settings.stationTimeoutMs = 2000;
    if (!smbRoot.isEmpty() && live.size() >= 12) {
        net = smbRoot;
        stations = live.mid(0, 12);
        settings.netRoot.clear();
        share = makeShare(settings, 12);
        std::printf("over SMB, %lld stations\n", qlonglong(stations.size()));
    } else {
        net = dir.filePath(QStringLiteral("net"));
        for (int i = 1; i <= 12; ++i) {
            stations << QStringLiteral("PC%1").arg(i);
            if (const Result<> made = setup::createStationFolder(net, stations.last()); !made) {
                std::fprintf(stderr, "%s\n", qPrintable(made.error()));
                return 1;
            }
        }
        share = std::make_shared<LocalShare>(net);
        std::printf("over local folders (no harness), 12 stations\n");
    }
    // The counter: its card table with a card per station and round.
    const DrivePaths drive(dir.filePath(QStringLiteral("server")));
    CardDatabase::createBoth(drive);
    {
        CardDatabase db;
        db.open(drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 2000);
        QSqlQuery q(db.db());
        q.exec(QStringLiteral("BEGIN"));
        for (int n = 1; n <= 12 * rounds; ++n)
            q.exec(QStringLiteral("INSERT INTO Card (Num, Time1, Used, ReminTime, Cost, Kind) "
                                  "VALUES ('%1AB1C2G', 30, '%2', 30, 15, '%3')")
                       .arg(n)
                       .arg(unusedCardText, usageKindText(UsageKind::Games)));
        q.exec(QStringLiteral("COMMIT"));
    }
    test::FakeSlots view;
    for (int i = 0; i < 12; ++i)
        view.board[i].name = stations.at(i);
    test::ManualTicks ticks;
    test::FakeBooking booking;
    NoMessages boxes;
    BoundMessages messages(boxes, nullptr);
    SystemClock clock;
    StationPool pool(share, settings.stationTimeoutMs);
    SlotControl control(view, ticks, pool, booking, messages);
    CardRedemption cards(drive);
    cards.open();
    CardDesk desk(control, view, cards, clock);
    CardRequests requests(pool, view, control, desk);

    // The stations' card doors, on the folders behind their shares.
    std::vector<std::unique_ptr<station::CardDoor>> doors;
    for (const QString& s : stations) {
        const DrivePaths stationDrive(net + u'/' + s + QStringLiteral("/C"));
        saveLocalFile(stationDrive.toLocal(win::commandFile), win::commandFile,
                      "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
        QFile::remove(stationDrive.toLocal(win::cardRequestFile));
        QFile::remove(stationDrive.toLocal(win::cardAnswerFile));
        QFile::remove(stationDrive.toLocal(win::cardWorkingFile));
        doors.push_back(std::make_unique<station::CardDoor>(
            QFileInfo(stationDrive.toLocal(win::commandFile)).absolutePath()));
        doors.back()->prepare();
    }
    requests.setActive(true);

    QList<double> latencies;
    int refused = 0;
    int next = 1;
    for (int r = 0; r < rounds; ++r) {
        int waiting = 12;
        QEventLoop loop;
        for (int i = 0; i < 12; ++i) {
            auto started = std::make_shared<QElapsedTimer>();
            started->start();
            doors[size_t(i)]->ask(QStringLiteral("%1AB1C2G").arg(next++).toLatin1(),
                                  [&, started](const QByteArray& line) {
                                      if (line.startsWith("opened"))
                                          latencies << double(started->nsecsElapsed()) / 1e6;
                                      else
                                          ++refused;
                                      if (--waiting == 0)
                                          loop.quit();
                                  });
        }
        loop.exec();
        // Every slot stopped: the next round's cards find them free.
        for (int i = 0; i < 12; ++i)
            control.BitBtnTimeStopClick(i);
        QEventLoop drain;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &drain, [&] {
            if (test::answered(pool, view))
                drain.quit();
        });
        poll.start(10);
        drain.exec();
    }
    std::printf("card typed -> service's \"opened\": %lld cards, median %.0f ms, p95 %.0f ms, "
                "max %.0f ms, refused %d\n",
                qlonglong(latencies.size()), percentile(latencies, 0.5),
                percentile(latencies, 0.95), percentile(latencies, 1.0), refused);

    // What card working adds to the counter's thread each second: one poll
    // round over twelve idle stations (the reads run on the stations' workers).
    QList<double> pollUs;
    for (int k = 0; k < 200; ++k) {
        QElapsedTimer t;
        t.start();
        requests.poll();
        pollUs << double(t.nsecsElapsed()) / 1e3;
        QCoreApplication::processEvents();
    }
    // A tick of twelve running slots, for comparison.
    for (int i = 0; i < 12; ++i)
        control.openPrepaid(i, 30, true, 0);
    QList<double> tickUs;
    for (int k = 0; k < 200; ++k) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 12; ++i)
            control.TimerTimer(i);
        tickUs << double(t.nsecsElapsed()) / 1e3;
        QCoreApplication::processEvents();
    }
    std::printf("poll round on the counter's thread: median %.0f us, p95 %.0f us; a tick of 12 "
                "slots: median %.0f us (poll / tick %.1f %%)\n",
                percentile(pollUs, 0.5), percentile(pollUs, 0.95), percentile(tickUs, 0.5),
                100.0 * percentile(pollUs, 0.5) / std::max(1.0, percentile(tickUs, 0.5)));
    requests.setActive(false);
    return latencies.size() == 12 * rounds ? 0 : 1;
}
