// The station's windows, offscreen on two monitors: the lock, the time
// window and its notices, and failures shown to the customer.
#include "LockScreens.h"
#include "LockWindow.h"
#include "RecordingSession.h"
#include "Station.h"
#include "StationApp.h"
#include "StationTexts.h"
#include "support/ManualClock.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QScreen>
#include <QtTest>

using namespace quendrix;
using namespace quendrix::station;
using quendrix::test::ManualClock;
using quendrix::test::RecordingSession;
using quendrix::test::writeFile;

namespace {
// Eight lines of 0. The tests here use three of them: the third orders a power-off, the sixth
// opens the station when it is 1, and the last two are the time left, seconds before minutes, so
// 59 then 14 is shown as 14:59.
const QByteArray lockedFile = QByteArray("0\r\n").repeated(8);
const QByteArray openFile("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n14\r\n");

// isVisibleTo(w) leaves out labels hidden inside w but does not ask whether w itself is on screen.
// The order is that of findChildren, and the exact comparison of the lock's texts depends on it.
QStringList labelTexts(const QWidget* w)
{
    QStringList out;
    for (const QLabel* l : w->findChildren<QLabel*>()) {
        if (l->isVisibleTo(w))
            out << l->text();
    }
    return out;
}
} // namespace

class TestStationWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void lockCoversEveryMonitorAndFollowsTheFile();
    void lockRefusesToClose_data();
    void lockRefusesToClose();
    void windowedLockIsAnOrdinaryWindow();
    void timeWindowCountsAndNotices();
    void failuresAreShown();

private:
    QString commandFile() const
    {
        return DrivePaths(m_dir->path())
            .toLocal(win::clientFolder + QStringLiteral("\\command\\command.inf"));
    }
    // The windows following the command file's logic directly, as they follow
    // the service's state in the program.
    std::unique_ptr<StationApp> makeApp(bool windowed)
    {
        // The app is built on *m_station and logs into m_log, so a test keeps it in a local, which
        // ends before these members are replaced or destroyed.
        m_station = std::make_unique<Station>(DrivePaths(m_dir->path()), *m_session);
        auto app = std::make_unique<StationApp>(
            StationApp::Options{QStringLiteral("PC7"), windowed}, *m_station,
            [this](const QString& line) { m_log << line; });
        app->start();
        m_station->start();
        return app;
    }

    // Members are destroyed in reverse order, so the station goes before the session and the
    // folder it was built on.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingSession> m_session;
    std::unique_ptr<Station> m_station;
    QStringList m_log;
};

// QtTest runs this before each test function and each data row, so the three rows of
// lockRefusesToClose start from a fresh folder and a locked command file. The folder comes first
// because commandFile() is a path inside it.
void TestStationWindows::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    writeFile(commandFile(), lockedFile);
    m_session = std::make_unique<RecordingSession>(commandFile());
    m_log.clear();
}

void TestStationWindows::lockCoversEveryMonitorAndFollowsTheFile()
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With a single monitor the loop below would pass without showing that the lock covers the
    // others too.
    QCOMPARE(screens.size(), 2);
    auto app = makeApp(false);
    const QList<LockWindow*> locks = app->lockScreens().windows();
    QCOMPARE(locks.size(), 2);
    for (qsizetype i = 0; i < locks.size(); ++i) {
        LockWindow* w = locks.at(i);
        QVERIFY(w->isVisible());
        QCOMPARE(w->objectName(), QStringLiteral("LockWindow"));
        QVERIFY(w->isFullScreen());
        // Compared index by index, so windows() has to keep the order of
        // QGuiApplication::screens().
        QCOMPARE(w->geometry(), screens.at(i)->geometry());
        QVERIFY(w->windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QCOMPARE(w->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(labelTexts(w),
                 (QStringList{QStringLiteral("PC7"), texts::locked, texts::seeCounter}));
        const auto* seeCounter = w->findChild<QLabel*>(QStringLiteral("LockSeeCounter"));
        // QFontInfo tells the font really used. QFont::family() would give back the requested name
        // even if another font had taken its place.
        QCOMPARE(QFontInfo(seeCounter->font()).family(), QStringLiteral("Noto Sans Arabic"));
    }
    TimeWindow& time = app->timeWindow();
    QVERIFY(!time.isVisible());

    writeFile(commandFile(), openFile);
    m_station->check();
    // The list taken while locked is used again here and after the next lock, so opening has to
    // hide these windows, not delete them.
    for (LockWindow* w : locks)
        QVERIFY(!w->isVisible());
    QVERIFY(time.isVisible());
    QCOMPARE(time.objectName(), QStringLiteral("TimeWindow"));
    QVERIFY(time.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(time.shownText(), QStringLiteral("14:59"));
    QVERIFY(labelTexts(&time).contains(texts::timeLeft));

    // The sixth line is 0 again, and the time lines hold no number, which must not keep the
    // station from locking.
    writeFile(commandFile(), "0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
    m_station->check();
    QVERIFY(!time.isVisible());
    for (LockWindow* w : locks)
        QVERIFY(w->isVisible());
    // Two lock windows appear at each locking, yet one line is expected: the log tells of changes,
    // not of monitors.
    QCOMPARE(m_log.filter(QStringLiteral("shown: ")),
             (QStringList{QStringLiteral("shown: LockWindow"), QStringLiteral("shown: TimeWindow"),
                          QStringLiteral("shown: LockWindow")}));
}

void TestStationWindows::lockRefusesToClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("windowClose");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier) << false;
    QTest::newRow("Alt+F4") << int(Qt::Key_F4) << int(Qt::AltModifier) << false;
    // Key and modifiers are unused in this row; windowClose makes the test call close() instead.
    QTest::newRow("the window manager's close") << 0 << 0 << true;
}

void TestStationWindows::lockRefusesToClose()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, windowClose);
    auto app = makeApp(false);
    for (LockWindow* w : app->lockScreens().windows()) {
        // QWidget::close() returns false when the window refuses its close event. A key click
        // returns nothing, so for the key rows the visibility check below is what counts.
        if (windowClose)
            QVERIFY(!w->close());
        else
            QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(w->isVisible());
    }
    QVERIFY(app->lockScreens().isLocked());
}

void TestStationWindows::windowedLockIsAnOrdinaryWindow()
{
    auto app = makeApp(true);
    const QList<LockWindow*> locks = app->lockScreens().windows();
    QCOMPARE(locks.size(), 1);
    QVERIFY(locks.first()->isVisible());
    QVERIFY(!locks.first()->isFullScreen());
    QVERIFY(!locks.first()->windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(!locks.first()->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!app->lockScreens().keyboardGrabbed());
}

void TestStationWindows::timeWindowCountsAndNotices()
{
    ManualClock clock;
    TimeWindow time(clock);
    // The notice's life runs in real time: it ends below in QTRY_VERIFY, which runs the event
    // loop, without the manual clock being moved.
    time.setNoticeMs(50);
    time.show();
    QLabel* notice = time.notice();
    QCOMPARE(notice->objectName(), QStringLiteral("TimeNotice"));

    time.serverWrote(302);
    QCOMPARE(time.shownText(), QStringLiteral("05:02"));
    clock.advanceMs(1000);
    time.serverWrote(301);
    QVERIFY(!notice->isVisible());
    clock.advanceMs(1000);
    time.serverWrote(300);
    QCOMPARE(time.shownText(), QStringLiteral("05:00"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), texts::fiveMinutesLeft);
    QTRY_VERIFY(!notice->isVisible()); // goes away by itself

    // A server that stops writing: the window waits for it.
    clock.advanceMs(7000);
    // Counting on by itself, the window would now show 04:53. The shown time comes from the
    // server's writes.
    time.advance();
    QCOMPARE(time.shownText(), QStringLiteral("05:00"));
    // Two writes seen at once (a mount seen only by the poll): one step now,
    // the next one step later, on the station's clock.
    time.serverWrote(62);
    // 61 comes a full second after 62 and is shown at once as 01:01. 60 comes in the same instant
    // and has to wait; 900 ms later advance() shows it, and the one-minute notice comes with that
    // step, not with the write.
    clock.advanceMs(1000);
    time.serverWrote(61);
    time.serverWrote(60);
    QCOMPARE(time.shownText(), QStringLiteral("01:01"));
    QVERIFY(!notice->isVisible());
    clock.advanceMs(900);
    time.advance();
    QCOMPARE(time.shownText(), QStringLiteral("01:00"));
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), texts::oneMinuteLeft);

    // Moved by dragging; closing it does nothing.
    const QPoint start = time.pos();
    QTest::mousePress(&time, Qt::LeftButton, {}, QPoint(5, 5));
    // A move has no button of its own, so the left one is given as held. From (5, 5) to (45, 25)
    // the window has to travel by (40, 20).
    QMouseEvent move(QEvent::MouseMove, QPointF(45, 25), time.mapToGlobal(QPointF(45, 25)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&time, &move);
    QTest::mouseRelease(&time, Qt::LeftButton, {}, QPoint(45, 25));
    QCOMPARE(time.pos(), start + QPoint(40, 20));
    QVERIFY(!time.close());
    QVERIFY(time.isVisible());
    time.hide();
    QVERIFY(!notice->isVisible());
}

void TestStationWindows::failuresAreShown()
{
    // Set before the station exists, so its first power-off already fails.
    m_session->failing = QStringList{QStringLiteral("power-off")};
    auto app = makeApp(false);
    // Locked: the failure is a line on the lock screen.
    writeFile(commandFile(), "0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    m_station->check();
    for (LockWindow* w : app->lockScreens().windows())
        QVERIFY(labelTexts(w).contains(texts::powerOffFailed));
    QVERIFY(m_log.contains(QStringLiteral("power-off failed: refused")));

    // Open: a notice beside the time.
    writeFile(commandFile(), "0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n10\r\n3\r\n");
    m_station->check();
    QVERIFY(app->timeWindow().notice()->isVisible());
    QCOMPARE(app->timeWindow().notice()->text(), texts::powerOffFailed);
    // Counted over the whole test, so a call made at start or one repeated within a check would
    // fail here.
    QCOMPARE(m_session->calls.size(), 2);
}

// The Q_OBJECT class is defined in this source file, so moc's output has to be included after it.
QTEST_MAIN(TestStationWindows)
#include "TestStationWindows.moc"
