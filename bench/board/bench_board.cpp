// bench_board [RUNS]: twelve listed stations on local folders, slot 5 silent.
// Prints the time from the operator's choice until the board is shown, and
// until the eleven answering stations are lit, median and worst over RUNS.
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "SetupTree.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TForm6.h"
#include "support/BlockingShare.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quendrix;

namespace {
// Builds a fresh ServerApp for each run over one set of temporary station folders, clicks the
// form's button and turns the event loop until at most one named slot is still dark. The share,
// messages and launcher are made once and outlive each server that uses them. The launcher refuses
// every start, so the bench runs no other program.
class NoLauncher : public ProgramLauncher {
public:
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
};

// Sorts its own copy, so the caller's order stays. An even count gives the upper middle value: 20
// runs take index 10, the eleventh smallest. The list must not be empty.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char* argv[])
{
    // Has to come before QApplication, which picks its platform as it is constructed; a value
    // already set wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ServerApp::configureApplication(app);
    // Text that is no number reads as 0 and becomes one run, which keeps the lists below from
    // being empty.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    QTemporaryDir dir;
    QStringList names;
    for (int i = 1; i <= 12; ++i)
        names << QStringLiteral("PC%1").arg(i);
    Settings settings;
    settings.driveC = dir.filePath(QStringLiteral("c"));
    settings.netRoot = dir.filePath(QStringLiteral("net"));
    settings.stationTimeoutMs = 60000;
    // A bench stops at a tree it could not make, with the reason.
    Result<> made = setup::createServerTree(settings.driveC, names);
    // After the first failure the remaining folders are skipped, so its reason is the one printed.
    for (const QString& name : names)
        if (made)
            made = setup::createStationFolder(settings.netRoot, name);
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(made.error()));
        return 1;
    }
    const QString serverFolder = DrivePaths(settings.driveC).toLocal(win::serverFolder);

    auto share =
        std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(settings.netRoot));
    // Names count from 1 and slots from 0, so PC6 is slot 5.
    share->block(QStringLiteral("PC6"));
    RecordedMessages messages;
    NoLauncher launcher;
    std::vector<double> shown, lit;
    for (int run = 0; run < runs; ++run) {
        ServerApp server(settings, share, messages, launcher, serverFolder);
        server.start();
        QElapsedTimer t;
        t.start();
        server.form6().BitBtn3->click();
        shown.push_back(t.nsecsElapsed() / 1e6);
        // Every light but the silent station's.
        const auto unlit = [&] {
            int n = 0;
            // Slots without a station name don't count, however many the board has.
            for (int i = 0; i < server.form1().slotCount(); ++i)
                n += !server.form1().stationName(i).isEmpty() &&
                     server.form1().light(i) == Light::None;
            return n;
        };
        // The count falls from 12 to 1; the last is PC6, still blocked.
        while (unlit() > 1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Same timer as above, so this figure includes the time to show the board.
        lit.push_back(t.nsecsElapsed() / 1e6);
    }
    share->release();
    std::printf("board shown after the choice: median %.2f ms, worst %.2f ms (%d runs)\n",
                median(shown), *std::max_element(shown.begin(), shown.end()), runs);
    std::printf("eleven answering stations lit, one silent: median %.2f ms, worst %.2f ms\n",
                median(lit), *std::max_element(lit.begin(), lit.end()));
    return 0;
}
