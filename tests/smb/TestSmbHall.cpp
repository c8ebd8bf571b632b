// A hall of a hundred stations over SMB, each its own smbd (run through
// harness.sh): the board lists them all, and each takes an opening, a tick
// and an end of its block.
#include "Ledger.h"
#include "LineBuffer.h"
#include "Messages.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "SmbServerApp.h"
#include "SmbStations.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TimeBlocks.h"
#include "support/BoardLights.h"
#include "support/Must.h"

#include <QPushButton>
#include <QtTest>

using namespace quendrix;
using quendrix::test::answered;
using quendrix::test::lines;
using quendrix::test::NoLauncher;
using quendrix::test::SmbStations;

namespace {
// Generous: a hundred smbd and a hundred workers share the test machine.
constexpr int timeoutMs = 10000;
// Serves as the required number of live stations, the station count in the settings and the bound
// of every loop below.
constexpr int hall = 100;
} // namespace

class TestSmbHall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aBlockOnEveryStation();

private:
    // Reads the file from the station's local directory and not through the share, so the check
    // doesn't depend on the path being tested.
    QStringList commandLines(const QString& station) const
    {
        return LineBuffer(m_st.readLocal(m_st.commandLocal(station))).lines();
    }

    SmbStations m_st;
    // The app gets these two from startCounter. As members they outlive the app, which is local to
    // the test.
    RecordedMessages m_messages;
    NoLauncher m_launcher;
};

void TestSmbHall::initTestCase()
{
    if (!m_st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
    // An exact match, since slot i is paired with the i-th name throughout.
    QCOMPARE(m_st.live.size(), hall);
}

void TestSmbHall::aBlockOnEveryStation()
{
    const QStringList names = m_st.live;
    for (const QString& pc : names) {
        QVERIFY(m_st.writeLocal(m_st.commandLocal(pc), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
        QVERIFY(m_st.writeLocal(m_st.markerLocal(pc), ""));
    }
    Settings settings;
    settings.driveC = m_st.root + u'/' + m_st.server + QStringLiteral("/C");
    settings.stationTimeoutMs = timeoutMs;
    settings.smbCredentials = m_st.serverCredentials;
    settings.stations = hall;
    auto share = test::warmShare(settings, hall);
    QVERIFY(share);
    auto app = test::startCounter(settings, std::move(share), names, m_messages, m_launcher);
    QVERIFY(app);
    TForm1& board = app->form1();
    QCOMPARE(board.slotCount(), hall);
    // Waits up to 6 * 10 s for the outstanding answers. The files are compared only after this, as
    // an update still under way would show the old lines.
    auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 6 * timeoutMs); };
    QTRY_COMPARE_WITH_TIMEOUT(test::unlitSlots(app->form1()), 0, 6 * timeoutMs);
    for (int i = 0; i < hall; ++i)
        QVERIFY2(board.light(i) == Light::Green, qPrintable(names.at(i)));

    // Each opened, its ticks by hand.
    for (int i = 0; i < hall; ++i) {
        board.slot(i).open->click();
        // A tick firing by itself would change the last two lines, which are expected to be still
        // "0" after the opening.
        app->timeBlocks().timers().stop(i);
    }
    settle();
    for (const QString& pc : names)
        QCOMPARE(commandLines(pc), lines({"0", "0", "0", "0", "0", "1", "0", "0"}));
    SlotControl& handlers = app->timeBlocks().handlers();
    // One tick for each slot, called directly: positions 5 to 7 go from "1", "0", "0" to "1",
    // "59", "14".
    for (int i = 0; i < hall; ++i)
        handlers.TimerTimer(i);
    settle();
    for (const QString& pc : names)
        QCOMPARE(commandLines(pc).mid(5), lines({"1", "59", "14"}));
    for (int i = 0; i < hall; ++i)
        board.slot(i).timeStop->click();
    settle();
    for (int i = 0; i < hall; ++i) {
        QCOMPARE(commandLines(names.at(i)).mid(5), lines({"0", "59", "14"}));
        QCOMPARE(board.light(i), Light::Green);
    }
    QCOMPARE(m_messages.said(), QStringList());
    // Sums over every day in the ledger, so a run that passes midnight still counts one entry per
    // station.
    int booked = 0;
    for (const DayRow& day : test::must(app->ledger().days()))
        booked += int(test::must(app->ledger().details(day.dateDay)).size());
    QCOMPARE(booked, hall);
}

// The board's buttons are widgets and need a full application object, which the guiless main would
// not create.
QTEST_MAIN(TestSmbHall)
#include "TestSmbHall.moc"
