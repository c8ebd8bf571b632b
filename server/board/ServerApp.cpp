#include "ServerApp.h"

#include "BlockJournal.h"
#include "BoardSlotView.h"
#include "CafeIdentity.h"
#include "CardDesk.h"
#include "CardRedemption.h"
#include "CardRequests.h"
#include "ChargeBooking.h"
#include "Clock.h"
#include "EventLog.h"
#include "EventRecorder.h"
#include "HeadOfficeLink.h"
#include "JournalKeeper.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "RandomSource.h"
#include "RegionalSettings.h"
#include "RegistrySlots.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "StationPool.h"
#include "TForm1.h"
#include "TForm2.h"
#include "TForm3.h"
#include "TForm6.h"
#include "TFormControl.h"
#include "TFormTools.h"
#include "TimeBlocks.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFrame>
#include <QPushButton>
#include <QTimer>

namespace quendrix {

// The program's boxes, until it starts to end: then nobody is there to press OK.
class ServerApp::QuietableMessages : public Messages {
public:
    explicit QuietableMessages(Messages& inner)
        : m_inner(inner)
    {
    }
    void mute() { m_muted = true; }
    void say(QWidget* parent, const QString& text) override
    {
        if (!m_muted)
            m_inner.say(parent, text);
    }
    void error(QWidget* parent, const QString& text) override
    {
        if (!m_muted)
            m_inner.error(parent, text);
    }
    // Muted, nothing is asked and nothing is agreed to.
    bool ask(QWidget* parent, const QString& text) override
    {
        return !m_muted && m_inner.ask(parent, text);
    }

private:
    Messages& m_inner;
    bool m_muted = false;
};

ServerApp::ServerApp(Settings settings, std::shared_ptr<Share> share, Messages& outerMessages,
                     ProgramLauncher& launcher, QString workingFolder, const Clock* clock)
    : m_settings(std::move(settings))
    , m_launcher(launcher)
    , m_messages(std::make_unique<QuietableMessages>(outerMessages))
    , m_pool(std::make_unique<StationPool>(std::move(share), m_settings.stationTimeoutMs))
    , m_clock(std::make_unique<SystemClock>())
    , m_random(std::make_unique<SystemRandom>())
{
    // In start-up order: the windows as the historical program made them,
    // then the time blocks and their journal, then the cards of the stations.
    const Clock& timeNow = clock ? *clock : *m_clock;
    buildWindows(timeNow, std::move(workingFolder));
    buildTimeBlocks(timeNow, clock);
    buildCardDesk(timeNow);
    connectWindows();
}

void ServerApp::buildWindows(const Clock& timeNow, QString workingFolder)
{
    Messages& messages = *m_messages;
    const DrivePaths drive(m_settings.driveC);
    m_form6 = std::make_unique<TForm6>();
    m_form1 = std::make_unique<TForm1>(m_settings.stations);
    m_form2 = std::make_unique<TForm2>(drive, messages, *m_clock, *m_random);
    m_form3 = std::make_unique<TForm3>(drive, *m_clock, messages);
    m_tools = std::make_unique<TFormTools>();
    m_regional = std::make_unique<RegionalSettings>();
    // One ledger for the booking and the control window, so a booking refreshes the window.
    m_ledger = std::make_unique<Ledger>(Ledger::localPath(drive), Ledger::windowsPath());
    m_ledger->setSlotCount(m_settings.stations);
    m_events = std::make_unique<EventLog>(*m_ledger, timeNow, *m_regional);
    m_control = std::make_unique<TFormControl>(drive, *m_ledger, messages, *m_regional, &timeNow);
    m_board = std::make_unique<StationBoard>(*m_form1, *m_control, *m_pool, messages, m_launcher,
                                             drive, std::move(workingFolder));
}

void ServerApp::buildTimeBlocks(const Clock& timeNow, const Clock* clock)
{
    Messages& messages = *m_messages;
    const DrivePaths drive(m_settings.driveC);
    m_booking = std::make_unique<ChargeBooking>(*m_ledger, *m_regional, m_events.get());
    // The journal's clock is the system's; only tests move it.
    m_journalClock = std::make_unique<SystemClock>(SystemClock::offsetFromEnvironment());
    m_timeBlocks = std::make_unique<TimeBlocks>(*m_form1, *m_tools, *m_control, *m_pool, *m_booking,
                                                *m_regional, timeNow, messages);
    m_journal = std::make_unique<BlockJournal>(
        drive.toLocal(BlockJournal::windowsPath()), BlockJournal::windowsPath(),
        clock ? *clock : *m_journalClock, m_form1->slotCount());
    m_journal->saveInBackground();
    m_journalView = std::make_unique<BoardSlotView>(*m_form1);
    m_journalKeeper = std::make_unique<JournalKeeper>(*m_journal, m_timeBlocks->handlers(),
                                                      *m_journalView, m_timeBlocks->timers(),
                                                      BoundMessages(messages, m_form1.get()));
    m_recorder = std::make_unique<EventRecorder>(*m_events, m_form1->slotCount());
    m_recorder->follow(m_timeBlocks->handlers());
    m_recorder->follow(*m_control);
}

void ServerApp::buildCardDesk(const Clock& timeNow)
{
    // Cards typed at the stations, in card working.
    m_cardTable = std::make_unique<CardRedemption>(DrivePaths(m_settings.driveC));
    m_cardDesk =
        std::make_unique<CardDesk>(m_timeBlocks->handlers(), *m_journalView, *m_cardTable, timeNow);
    m_cardRequests = std::make_unique<CardRequests>(*m_pool, *m_journalView,
                                                    m_timeBlocks->handlers(), *m_cardDesk);
    m_recorder->follow(*m_cardDesk);
    // In card working a card's block shows its time left, and nothing to change it.
    connect(&m_timeBlocks->handlers(), &SlotControl::countdownChanged, this,
            [this](const CountdownEvent& e) {
                if (m_cardWorking && e.card != 0)
                    m_form1->showTimeLabels(e.slot,
                                            e.counting || e.kind == CountdownEvent::Kind::Failed);
            });
    const Clock* cardClock = &timeNow;
    connect(m_cardDesk.get(), &CardDesk::waitingChanged, this, [this, cardClock] {
        const qint64 now = cardClock->steadyMs();
        const QStringList waiting = m_cardDesk->guesses().waiting(now);
        m_form1->showCardWaits(waiting);
        // Shown until the longest wait is over.
        qint64 longest = 0;
        for (const QString& station : waiting)
            longest = std::max(longest, m_cardDesk->guesses().waitMs(station, now));
        if (longest > 0)
            QTimer::singleShot(int(longest) + 100, this, [this, cardClock] {
                m_form1->showCardWaits(m_cardDesk->guesses().waiting(cardClock->steadyMs()));
            });
    });
}

void ServerApp::connectWindows()
{
    connect(m_form6.get(), &TForm6::timedWorkingChosen, this, &ServerApp::chooseTimedWorking);
    connect(m_form6.get(), &TForm6::cardWorkingChosen, this, &ServerApp::chooseCardWorking);
    connect(m_form6.get(), &TForm6::closed, this, [this] {
        shutdown();
        emit quitRequested();
    });

    // The show handler runs to its end inside show(), before anything that follows it.
    connect(m_form1.get(), &TForm1::shown, m_board.get(), &StationBoard::FormShow);
    connect(m_form1.get(), &TForm1::slotRefreshClicked, m_board.get(), &StationBoard::slotRefresh);
    connect(m_form1.get(), &TForm1::cardProgramClicked, m_board.get(),
            &StationBoard::startCardProgram);
    connect(m_form1.get(), &TForm1::refreshAllClicked, this, &ServerApp::refreshAll);
    // Shown modeless, centred on the main window, with its tables open; pressed
    // again, it comes to the front.
    connect(m_form1.get(), &TForm1::centralControlClicked, this,
            [this] { m_control->showTables(m_form6.get()); });
}

ServerApp::~ServerApp() = default;

void ServerApp::configureApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("QuendrixServer"));
    app.setFont(QFont(QStringLiteral("Noto Sans Arabic"), 9));
    // Closing the board only hides it; the countdowns go on until the mode
    // chooser closes.
    app.setQuitOnLastWindowClosed(false);
}

void ServerApp::start()
{
    // A ledger of an older version is brought up to date now, not in the
    // middle of the first booking. One that cannot open is said now, with
    // its reason, and again by each booking until it opens.
    if (const Result<> opened = m_ledger->open(); !opened.ok()) {
        qWarning().noquote() << "QuendrixServer: the ledger:" << opened.error();
        m_messages->error(nullptr, opened.error());
    }
    startHeadOffice();
    // A card table that cannot open refuses every card with its reason; the
    // blocks of cards held since the last run are settled once it opens.
    if (const QString error = m_cardTable->open(); !error.isEmpty())
        qWarning().noquote() << "QuendrixServer: the card table:" << error;
    resumeRunningBlocks();
    // While the operator picks a way of working, each listed station gets
    // its helper and its connection: the board then shows what it knows.
    m_board->connectListed();
    m_form6->show();
}

void ServerApp::setHeadOfficeReports(const HeadOfficeTarget& target)
{
    m_control->setHeadOfficeReports(target);
}

void ServerApp::startHeadOffice()
{
    if (!m_headOffice)
        return;
    const DrivePaths drive(m_settings.driveC);
    const QString ledger = Ledger::localPath(drive);
    // A tree made before cafés had ids gets its id now, once.
    const auto cafe = CafeIdentity::ensure(CafeIdentity::pathBeside(ledger));
    if (!cafe) {
        HeadOfficeStatus status;
        status.waiting = -1;
        status.error = cafe.error();
        m_form1->showHeadOffice(status.line(), status.gist(), status.error);
        return;
    }
    m_headOfficeClock = std::make_unique<SystemClock>();
    m_headOfficeLink =
        std::make_unique<HeadOfficeLink>(ledger, *cafe, *m_headOffice, *m_headOfficeClock);
    connect(m_headOfficeLink.get(), &HeadOfficeLink::statusChanged, this,
            [this](const HeadOfficeStatus& status) {
                m_form1->showHeadOffice(status.line(), status.gist(), status.error);
            });
    m_headOfficeLink->start();
}

void ServerApp::resumeRunningBlocks()
{
    // The slots as the board will list them: the same registry file, read now.
    const DrivePaths drive(m_settings.driveC);
    const QString path =
        QDir(m_board->workingFolder()).filePath(drive.toLocal(win::registryRelative));
    const IoResult registry = readLocalFile(path, drive.toWindows(path));
    // Without it no slot can vouch for its block; the journal waits for a
    // start that can read it, and the board reports the registry as it does.
    if (!registry.ok())
        return;
    const ResumePlan plan = m_journalKeeper->resumeAtStart(
        registrySlots(LineBuffer(registry.data), m_form1->slotCount()),
        [this](int slot, const QString& station) { m_form1->showListed(slot, station); });
    m_recorder->recordResumePlan(plan);
    m_cardDesk->settleAtStart(plan);
}

void ServerApp::chooseTimedWorking()
{
    m_cardRequests->setActive(false);
    m_form6->hide();
    m_form1->show();
    // The board lists its stations as it shows; a run that stopped in card
    // working may have left their login screens asking for cards.
    QStringList listed;
    for (int i = 0; i < m_form1->slotCount(); ++i) {
        if (!m_form1->slot(i).panel->isHidden())
            listed << m_form1->stationName(i);
    }
    m_cardRequests->clearStaleMarkers(listed);
}

void ServerApp::chooseCardWorking()
{
    m_form6->hide();
    m_form1->show();
    m_form1->hideTimeBlockControls();
    m_cardWorking = true;
    // A card's block resumed at start shows its time too.
    for (int i = 0; i < m_form1->slotCount(); ++i) {
        if (m_cardDesk->cardOn(i) != 0 && m_timeBlocks->handlers().countdown(i).running())
            m_form1->showTimeLabels(i, true);
    }
    m_cardRequests->setActive(true);
}

void ServerApp::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    m_messages->mute();
    m_cardRequests->setActive(false);
    for (int i = 0; i < m_form1->slotCount(); ++i)
        m_timeBlocks->timers().stop(i);
    m_pool->drain(shutdownWriteMs);
    m_journal->flush();
}

void ServerApp::refreshAll()
{
    // The new copy reads the journal as this one leaves it.
    shutdown();
    m_form6->close();
    m_launcher.start(QCoreApplication::applicationFilePath(), m_settings.toArguments(),
                     m_board->workingFolder());
}

} // namespace quendrix
