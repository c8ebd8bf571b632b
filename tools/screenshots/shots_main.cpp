// quendrix-screenshots: the board, the central control window and the reports
// window of a small café made in a temporary folder, saved as PNG files in one
// language (doc/screenshots/, made by tools/screenshots.sh).
#include "CommandLine.h"
#include "Language.h"
#include "Messages.h"
#include "Paths.h"
#include "ProgramLauncher.h"
#include "ReportsWindow.h"
#include "ServerApp.h"
#include "SetupTree.h"
#include "Share.h"
#include "SlotCount.h"
#include "TForm1.h"
#include "TFormControl.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
class NoPrograms : public quendrix::ProgramLauncher {
public:
    // Reports failure without running anything, so taking the pictures starts no other program
    // through this launcher.
    bool start(const QString&, const QStringList&, const QString&) override { return false; }
};

// Runs the event loop for ms: the probes and the countdowns move meanwhile.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget* window, const QString& path)
{
    window->raise();
    settle(300);
    // The wait before this gives the window time to paint. The picture's format follows from the
    // .png ending of the path.
    const bool saved = window->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    return saved;
}
} // namespace

int main(int argc, char* argv[])
{
    using namespace quendrix;
    CommandLine cli(QStringLiteral("quendrix-screenshots"),
                    QStringLiteral("Saves the board, the central control window and the reports "
                                   "window of a made-up café as board-LANG.png, control-LANG.png "
                                   "and reports-LANG.png in FOLDER."),
                    CommandLine::Kind::Windowed);
    cli.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("Where the files go."),
                              QStringLiteral("FOLDER"));
    if (const auto status = cli.process(argc, argv))
        return *status;
    if (cli.positionalArguments().size() != 1)
        return cli.refuse(QStringLiteral("Say the FOLDER."));
    QApplication app(argc, argv);
    ServerApp::configureApplication(app);
    Settings settings = cli.settings();
    installLanguage(app, settings.language);

    // Declared ahead of the server, so the folder is removed only after the server object is gone.
    QTemporaryDir cafe;
    settings.driveC = cafe.filePath(QStringLiteral("c"));
    settings.netRoot = cafe.filePath(QStringLiteral("net"));
    const QStringList stations{QStringLiteral("PC1"), QStringLiteral("PC2"), QStringLiteral("PC3"),
                               QStringLiteral("PC4")};
    Result<> made = setup::createServerTree(settings.driveC, stations);
    // Only PC1 to PC3 get a client folder; PC4 is in the registry without one. Once made holds an
    // error, the remaining stations are skipped and that first error is the one printed.
    for (const QString& station : stations.mid(0, 3))
        if (made)
            made = setup::createStationFolder(settings.netRoot, station);
    if (const QString& error = made.error(); !made) {
        std::fprintf(stderr, "quendrix-screenshots: %s\n", qPrintable(error));
        return 1;
    }
    // The server is given these two objects, and being declared first they are destroyed after it.
    RecordedMessages messages;
    NoPrograms launcher;
    ServerApp server(settings, makeShare(settings), messages, launcher,
                     DrivePaths(settings.driveC).toLocal(win::serverFolder));
    server.start();
    server.chooseTimedWorking();
    settle(1500);
    // Two blocks running: games on PC1, internet on PC2.
    TForm1& board = server.form1();
    // The minutes, and for the second slot the kind, must be set before the click that opens the
    // block. Slot 0 keeps the kind it starts with.
    board.slot(0).minutes->setEditText(QStringLiteral("30"));
    board.slot(0).open->click();
    board.slot(1).internet->setChecked(true);
    board.slot(1).minutes->setEditText(QStringLiteral("60"));
    board.slot(1).open->click();
    settle(2500);
    const QString folder = cli.positionalArguments().constFirst() + QLatin1Char('/');
    // For the language "en" this is "-en.png", so the board is saved as board-en.png.
    const QString suffix = QLatin1Char('-') + settings.language + QStringLiteral(".png");
    bool saved = save(&board, folder + QStringLiteral("board") + suffix);
    TFormControl& control = server.formControl();
    control.showTables(&board);
    // save() stands on the left so that it runs even when an earlier picture failed; the right
    // side only carries that failure on to the exit status. The other way round, one failure would
    // skip the pictures after it.
    saved = save(&control, folder + QStringLiteral("control") + suffix) && saved;
    // The click has to come first, as the next line asks for the window it brings up.
    control.ButtonReportsClick();
    saved = save(control.reportsWindow(), folder + QStringLiteral("reports") + suffix) && saved;
    server.shutdown();
    return saved ? 0 : 1;
}
