#pragma once

#include "HeadOfficeTarget.h"
#include "Settings.h"

#include <QObject>
#include <memory>
#include <optional>

class QApplication;

namespace quendrix {

class BlockJournal;
class CardDesk;
class CardRedemption;
class CardRequests;
class BoardSlotView;
class ChargeBooking;
class Clock;
class EventLog;
class EventRecorder;
class HeadOfficeLink;
class Ledger;
class JournalKeeper;
class Messages;
class ProgramLauncher;
class RandomSource;
class RegionalSettings;
class Share;
class StationBoard;
class StationPool;
class TForm1;
class TForm2;
class TForm3;
class TForm6;
class TFormControl;
class TFormTools;
class TimeBlocks;

// QuendrixServer's windows, created hidden in start-up order (mode chooser,
// board, card generator, card list, tools, central control) and wired
// together. The program ends when the mode chooser closes: quitRequested.
class ServerApp : public QObject {
    Q_OBJECT
public:
    // workingFolder: see StationBoard; empty means the process's current folder.
    // clock: dates and times of the bookings and the journal; the system's when
    // null (the journal's moved by QUENDRIX_TEST_CLOCK_OFFSET_MS).
    ServerApp(Settings settings, std::shared_ptr<Share> share, Messages& messages,
              ProgramLauncher& launcher, QString workingFolder = {}, const Clock* clock = nullptr);
    ~ServerApp() override;

    // Program title, font, and no quitting when the last window hides.
    static void configureApplication(QApplication& app);

    // Sends the ledger's outbox to head office from start() on, and shows on
    // the board whether head office is in step.
    void setHeadOffice(const HeadOfficeTarget& target) { m_headOffice = target; }
    // The reports window offers all cafés, read at head office as target (a
    // role that may read; the counter's own may only insert).
    void setHeadOfficeReports(const HeadOfficeTarget& target);

    // Carries on the blocks of the journal of running blocks, then shows the
    // mode chooser.
    void start();

    void chooseTimedWorking(); // TForm6.BitBtn3Click
    void chooseCardWorking();  // TForm6.BitBtn5Click
    // Closes the mode chooser and starts a new copy of the program with the
    // same settings in the same working folder.
    void refreshAll(); // TForm1.BitBtn2Click
    // Before the program ends: the countdowns stop where they are (the next
    // start carries them on), the ends, time stops and orders still waiting
    // for their stations are written (each within its usual bounds, at most
    // shutdownWriteMs in all) and the journal is on disk. No box is shown
    // from then on. Done once; refresh all and closing the mode chooser call it.
    void shutdown();
    static constexpr int shutdownWriteMs = 5000;

    TForm6& form6() const { return *m_form6; }
    TForm1& form1() const { return *m_form1; }
    TForm2& form2() const { return *m_form2; }
    TForm3& form3() const { return *m_form3; }
    TFormTools& formTools() const { return *m_tools; }
    TFormControl& formControl() const { return *m_control; }
    StationBoard& board() const { return *m_board; }
    StationPool& pool() const { return *m_pool; }
    Ledger& ledger() const { return *m_ledger; }
    // What the operator and the stations did, queued for the ledger's events log.
    EventLog& eventLog() const { return *m_events; }
    // The slot handlers of opening, the countdown, the time stop and the orders.
    TimeBlocks& timeBlocks() const { return *m_timeBlocks; }
    // The journal of running blocks that a restart, a crash or a power cut carries on from.
    JournalKeeper& journalKeeper() const { return *m_journalKeeper; }
    // The cards typed at the stations, in card working.
    CardDesk& cardDesk() const { return *m_cardDesk; }
    const Settings& settings() const { return m_settings; }

signals:
    void quitRequested();

private:
    // The steps of the constructor, in this order.
    // The windows (hidden) and what they show: the ledger, the events log, the board.
    void buildWindows(const Clock& timeNow, QString workingFolder);
    // The slot handlers, the journal of running blocks and its keeper, the events recorder.
    void buildTimeBlocks(const Clock& timeNow, const Clock* clock);
    // The cards redeemed at the stations, and the board's waits.
    void buildCardDesk(const Clock& timeNow);
    void connectWindows();
    void resumeRunningBlocks();
    void startHeadOffice();

    class QuietableMessages;

    Settings m_settings;
    ProgramLauncher& m_launcher;
    std::unique_ptr<QuietableMessages> m_messages;
    bool m_shutDown = false;
    bool m_cardWorking = false;
    // Declared before the windows so the queues outlive every handler that waits on them.
    std::unique_ptr<StationPool> m_pool;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<RandomSource> m_random;
    std::unique_ptr<TForm6> m_form6;
    std::unique_ptr<TForm1> m_form1;
    std::unique_ptr<TForm2> m_form2;
    std::unique_ptr<TForm3> m_form3;
    std::unique_ptr<TFormTools> m_tools;
    std::unique_ptr<TFormControl> m_control;
    std::unique_ptr<StationBoard> m_board;
    std::unique_ptr<RegionalSettings> m_regional;
    std::unique_ptr<Ledger> m_ledger;
    std::unique_ptr<EventLog> m_events;
    std::unique_ptr<ChargeBooking> m_booking;
    std::unique_ptr<TimeBlocks> m_timeBlocks;
    std::unique_ptr<Clock> m_journalClock;
    std::unique_ptr<BlockJournal> m_journal;
    std::unique_ptr<BoardSlotView> m_journalView;
    std::unique_ptr<JournalKeeper> m_journalKeeper;
    std::unique_ptr<EventRecorder> m_recorder;
    std::unique_ptr<CardRedemption> m_cardTable;
    std::unique_ptr<CardDesk> m_cardDesk;
    std::unique_ptr<CardRequests> m_cardRequests;
    std::optional<HeadOfficeTarget> m_headOffice;
    std::unique_ptr<Clock> m_headOfficeClock;
    // Last: its thread stops before anything else goes.
    std::unique_ptr<HeadOfficeLink> m_headOfficeLink;
};

} // namespace quendrix
