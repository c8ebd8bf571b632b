// The real board, shown with stations reached over SMB (run through harness.sh).
#include "BlockJournal.h"
#include "Ledger.h"
#include "LineBuffer.h"
#include "Messages.h"
#include "ProgramLauncher.h"
#include "ServerApp.h"
#include "ServerTexts.h"
#include "Settings.h"
#include "Share.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "SmbServerApp.h"
#include "SmbStations.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TForm6.h"
#include "TimeBlocks.h"
#include "support/BoardLights.h"
#include "support/Must.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

using namespace quendrix;
using quendrix::test::answered;
using quendrix::test::lines;
using quendrix::test::NoLauncher;
using quendrix::test::SmbStations;

namespace {
// Generous: a live station's answer, worker start included, must come within
// it even on a slow, busy test machine; only the frozen stations wait it out.
constexpr int timeoutMs = 6000;
} // namespace

class TestSmbBoard : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void lightsOfRealStations();
    void timeBlockOnARealStationFile();
    void frozenStationTurnsRedWhileTheOthersTick();
    void openingOnASlowOrFrozenStation_data();
    void openingOnASlowOrFrozenStation();
    void clientFolderGoesWithTheProgram_data();
    void clientFolderGoesWithTheProgram();

private:
    // A server on the harness's server tree, shown in timed working, listing names.
    std::unique_ptr<ServerApp> showBoard(const QStringList& names, int boundMs = timeoutMs);
    QStringList commandLines(const QString& station) const
    {
        return LineBuffer(m_st.readLocal(m_st.commandLocal(station))).lines();
    }

    SmbStations m_st;
    RecordedMessages m_messages;
    NoLauncher m_launcher;
};

std::unique_ptr<ServerApp> TestSmbBoard::showBoard(const QStringList& names, int boundMs)
{
    return test::startServer(m_st, names, boundMs, m_st.serverCredentials, m_messages, m_launcher);
}

void TestSmbBoard::initTestCase()
{
    if (!m_st.present())
        QSKIP("needs the stations of tests/smb/harness.sh");
}

void TestSmbBoard::lightsOfRealStations()
{
    // Slot order: reachable, missing marker, refused, never answers, reachable,
    // a name that resolves nowhere, reachable with an empty marker.
    const QStringList names{QStringLiteral("PC1"), QStringLiteral("PC2"), m_st.refused.first(),
                            m_st.dead.first(),     QStringLiteral("PC3"), QStringLiteral("NOWHERE"),
                            QStringLiteral("PC4")};
    QVERIFY(m_st.writeLocal(m_st.local(m_st.server, win::serverRegistryTail),
                            names.join(QStringLiteral("\r\n")).toLatin1() + "\r\n"));
    QVERIFY(QFile::remove(m_st.markerLocal(QStringLiteral("PC2"))));
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC4")), ""));

    Settings settings;
    settings.driveC = m_st.root + u'/' + m_st.server + QStringLiteral("/C");
    settings.stationTimeoutMs = timeoutMs;
    settings.smbCredentials = m_st.serverCredentials;
    RecordedMessages messages;
    NoLauncher launcher;
    const auto share = test::warmShare(settings, int(names.size()));
    QVERIFY(share);
    ServerApp app(settings, share, messages, launcher,
                  DrivePaths(settings.driveC).toLocal(win::serverFolder));
    QList<int> order;
    connect(&app.board(), &StationBoard::probed, this,
            [&](int slot, const IoResult&) { order << slot; });
    app.start();
    app.form6().findChild<QPushButton*>(QStringLiteral("BitBtn3"))->click();

    TForm1& board = app.form1();
    QVERIFY(board.isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(test::unlitSlots(app.form1()), 0, 3 * timeoutMs);
    const QList<Light> expected{Light::Green, Light::Red, Light::Red,  Light::Red,
                                Light::Green, Light::Red, Light::Green};
    QStringList seen, wanted;
    for (int i = 0; i < names.size(); ++i) {
        auto state = [&](Light l, bool enabled) {
            return QStringLiteral("%1 %2 %3")
                .arg(names.at(i),
                     l == Light::Green ? QStringLiteral("green")
                     : l == Light::Red ? QStringLiteral("red")
                                       : QStringLiteral("none"),
                     enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"));
        };
        seen << state(board.light(i), board.slot(i).open->isEnabled()) + u' ' +
                    board.stationName(i);
        wanted << state(expected.at(i), expected.at(i) == Light::Green) + u' ' + names.at(i);
    }
    QCOMPARE(seen, wanted);
    // The silent station answered last: everything else was shown first.
    QCOMPARE(order.size(), names.size());
    QCOMPARE(order.last(), 3);
    QCOMPARE(messages.errors(), QStringList());

    // PC2's marker comes back, PC1's goes: each slot refresh shows it.
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC2")), "1\r\n"));
    QVERIFY(QFile::remove(m_st.markerLocal(QStringLiteral("PC1"))));
    board.slot(0).refresh->click();
    board.slot(1).refresh->click();
    QTRY_COMPARE(test::unlitSlots(app.form1()), 0);
    QCOMPARE(board.light(0), Light::Red);
    QCOMPARE(board.light(1), Light::Green);
    QVERIFY(board.slot(1).open->isEnabled());
    QVERIFY(!board.slot(0).open->isEnabled());
    QVERIFY(m_st.writeLocal(m_st.markerLocal(QStringLiteral("PC1")), ""));
}

void TestSmbBoard::timeBlockOnARealStationFile()
{
    const QString pc = QStringLiteral("PC1");
    QVERIFY(m_st.writeLocal(m_st.commandLocal(pc), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    QVERIFY(m_st.writeLocal(m_st.markerLocal(pc), ""));
    auto app = showBoard({pc});
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(0), Light::Green, 2 * timeoutMs);
    SlotControl& handlers = app->timeBlocks().handlers();
    const BoardSlot& slot = app->form1().slot(0);
    auto settle = [&] { QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 2 * timeoutMs); };

    // A one-minute block; its ticks come by hand, not from the clock.
    slot.minutes->setCurrentText(QStringLiteral("1"));
    slot.open->click();
    app->timeBlocks().timers().stop(0);
    settle();
    QCOMPARE(commandLines(pc), lines({"0", "0", "0", "0", "0", "1", "0", "0"}));
    handlers.TimerTimer(0);
    settle();
    QCOMPARE(commandLines(pc).mid(5), lines({"1", "59", "0"}));
    for (int tick = 2; tick <= 60; ++tick)
        handlers.TimerTimer(0);
    settle();
    QCOMPARE(commandLines(pc).mid(5), lines({"1", "0", "0"}));
    handlers.TimerTimer(0); // the end of time
    settle();
    QCOMPARE(commandLines(pc).mid(5), lines({"0", "--", "--"}));

    // Another block, stopped after two ticks: the time stays as the last tick left it.
    slot.open->click();
    app->timeBlocks().timers().stop(0);
    handlers.TimerTimer(0);
    handlers.TimerTimer(0);
    settle();
    slot.timeStop->click();
    settle();
    QCOMPARE(commandLines(pc).mid(5), lines({"0", "58", "0"}));

    // The three orders.
    slot.shutDown->click();
    slot.logOff->click();
    slot.closeClient->click();
    settle();
    QCOMPARE(commandLines(pc), lines({"1", "0", "1", "1", "0", "0", "58", "0"}));
    QCOMPARE(m_messages.said(), QStringList());
    QCOMPARE(app->form1().light(0), Light::Green);
}

void TestSmbBoard::frozenStationTurnsRedWhileTheOthersTick()
{
    const QStringList names = m_st.live.mid(0, 4);
    QCOMPARE(names.size(), 4);
    for (const QString& n : names)
        QVERIFY(m_st.writeLocal(m_st.commandLocal(n), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    // The frozen station holds its request for the whole bound; the others
    // must answer long before, however busy the machine running the test.
    const int boundMs = 5 * timeoutMs;
    auto app = showBoard(names, boundMs);
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(test::unlitSlots(app->form1()), 0, 2 * boundMs);
    SlotControl& handlers = app->timeBlocks().handlers();
    QList<int> answers(4, 0), failures(4, 0);
    connect(&handlers, &SlotControl::stationAnswered, this, [&](int slot, bool ok) {
        ++answers[slot];
        failures[slot] += !ok;
    });
    for (int i = 0; i < 4; ++i) {
        app->form1().slot(i).minutes->setCurrentText(QStringLiteral("5"));
        app->form1().slot(i).open->click();
        app->timeBlocks().timers().stop(i);
    }
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 2 * boundMs);

    // The last station freezes in the middle of its connection.
    struct Thaw {
        const SmbStations& st;
        QString name;
        ~Thaw() { st.signalTree(name, SIGCONT); }
    } thaw{m_st, names.last()};
    m_st.signalTree(names.last(), SIGSTOP);
    const int frozenAnswers = answers.at(3); // its opening's
    for (int tick = 1; tick <= 5; ++tick) {
        const QList<int> before = answers;
        for (int i = 0; i < 4; ++i)
            handlers.TimerTimer(i);
        // Every live station has this tick written, whatever the frozen one is doing.
        for (int i = 0; i < 3; ++i)
            QTRY_COMPARE_WITH_TIMEOUT(answers.at(i), before.at(i) + 1, boundMs);
    }
    // All five of them, before the frozen station's first tick came to its end.
    QCOMPARE(answers.at(3), frozenAnswers);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(failures.at(i), 0);
        QCOMPARE(commandLines(names.at(i)).mid(5), lines({"1", "55", "4"}));
        QCOMPARE(app->form1().light(i), Light::Green);
        QVERIFY(handlers.countdown(i).running());
    }
    // The frozen one turns red after its time-out; its countdown stops.
    QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(3), Light::Red, 3 * boundMs);
    QVERIFY(!handlers.countdown(3).running());
}

void TestSmbBoard::openingOnASlowOrFrozenStation_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("opened");
    // A slow station (its link holds every chunk) under its bound, one slow
    // beyond it that then recovers, and one whose smbd freezes at the opening.
    QTest::newRow("slow, under its bound") << "slow" << true;
    QTest::newRow("slow beyond its bound, then answers") << "slow-beyond" << false;
    QTest::newRow("frozen at the opening, then thawed") << "frozen" << false;
}

void TestSmbBoard::openingOnASlowOrFrozenStation()
{
    QFETCH(QString, how);
    QFETCH(bool, opened);
    const QString pc = how == QLatin1String("frozen") ? m_st.live.first() : m_st.slow.first();
    QVERIFY(m_st.writeLocal(m_st.commandLocal(pc), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    QVERIFY(m_st.writeLocal(m_st.markerLocal(pc), ""));
    m_st.setHoldMs(pc, 0);
    m_messages.clear();
    auto app = showBoard({pc});
    QVERIFY(app);
    QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(0), Light::Green, 2 * timeoutMs);
    SlotControl& handlers = app->timeBlocks().handlers();
    auto booked = [&] {
        int n = 0;
        for (const DayRow& day : test::must(app->ledger().days()))
            n += int(test::must(app->ledger().details(day.dateDay)).size());
        return n;
    };
    struct Thaw {
        const SmbStations& st;
        QString name;
        ~Thaw()
        {
            st.signalTree(name, SIGCONT);
            st.setHoldMs(name, 0);
        }
    } thaw{m_st, pc};

    const int bookedBefore = booked(); // the harness's ledger keeps earlier tests' rows
    if (how == QLatin1String("slow"))
        m_st.setHoldMs(pc, 60);
    else if (how == QLatin1String("slow-beyond"))
        m_st.setHoldMs(pc, timeoutMs / 5); // over twice the bound for the read and the save
    else
        m_st.signalTree(pc, SIGSTOP);
    QSignalSpy answers(&handlers, &SlotControl::stationAnswered);
    app->form1().slot(0).open->click();
    app->timeBlocks().timers().stop(0);
    // The opening's own answer: an undoing of it may wait behind it.
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 4 * timeoutMs);
    // It recovers; whatever reached it late is settled.
    m_st.setHoldMs(pc, 0);
    m_st.signalTree(pc, SIGCONT);
    // Nothing is left to undo: no unknown opening's "0" is owed.
    QTRY_VERIFY_WITH_TIMEOUT(
        std::none_of(handlers.dues().closes().begin(), handlers.dues().closes().end(),
                     [](const PendingClose& c) { return c.kind == PendingClose::Kind::Opening; }),
        10 * timeoutMs);

    const QStringList lines = commandLines(pc);
    QCOMPARE(lines.value(5), opened ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(booked() - bookedBefore, opened ? 1 : 0);
    QCOMPARE(app->form1().light(0), opened ? Light::Green : Light::Red);
    QCOMPARE(handlers.countdown(0).running(), opened);
    if (!opened)
        QCOMPARE(m_messages.said().value(0), connectionFailureText);
    else
        QVERIFY(m_messages.said().isEmpty());
}

void TestSmbBoard::clientFolderGoesWithTheProgram_data()
{
    QTest::addColumn<bool>("refreshAll");
    QTest::newRow("a run") << false;
    QTest::newRow("refresh all") << true;
}

// The SMB client's temporary folder is gone once the program's end (closing
// the mode chooser, or the old copy after refresh all) has run.
void TestSmbBoard::clientFolderGoesWithTheProgram()
{
    QFETCH(bool, refreshAll);
    const QString pc = QStringLiteral("PC1");
    QVERIFY(m_st.writeLocal(m_st.commandLocal(pc), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
    QVERIFY(m_st.writeLocal(m_st.markerLocal(pc), ""));
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([&] {
        if (oldTemp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTemp);
    });
    const auto clientFolders = [&] {
        return QDir(temp.path())
            .entryList({QStringLiteral("quendrix-smb-*")}, QDir::Dirs | QDir::Hidden);
    };

    auto app = showBoard({pc});
    QVERIFY(app);
    QCOMPARE(clientFolders().size(), 1);
    // Workers at work: a probe, a block opened and ticked.
    QTRY_COMPARE_WITH_TIMEOUT(app->form1().light(0), Light::Green, 2 * timeoutMs);
    SlotControl& handlers = app->timeBlocks().handlers();
    app->form1().slot(0).open->click();
    app->timeBlocks().timers().stop(0);
    handlers.TimerTimer(0);
    QTRY_VERIFY_WITH_TIMEOUT(answered(*app), 2 * timeoutMs);

    QSignalSpy quit(app.get(), &ServerApp::quitRequested);
    if (refreshAll)
        app->form1().findChild<QPushButton*>(QStringLiteral("BitBtn2"))->click();
    else
        app->form6().close();
    QCOMPARE(quit.count(), 1);
    // What main does next: the program object goes, then the process.
    app.reset();
    QCOMPARE(clientFolders(), QStringList());
}

QTEST_MAIN(TestSmbBoard)
#include "TestSmbBoard.moc"
