/*
 * Drives a real board window with clicks, typed text and Esc, and checks what the slot handlers
 * then do to the labels, the lights, the booking and the command files of two stations, PC1 on
 * slot 0 and PC2 on slot 1. A click passes through the connected form to the handlers, which work
 * through the view and the station pool. Station results come in while events are processed, so a
 * test calls settle() before it reads a station file. Countdown seconds are fed by hand, one
 * TimerTimer() call each, and init() builds the setup anew for each test and data row.
 */
#include "BoardSlotView.h"
#include "CircleShape.h"
#include "Messages.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "StationPool.h"
#include "TForm1.h"
#include "support/Answered.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

// The slot handlers behind the real board: its buttons, labels, lights and Esc.
class TestBoardSlots : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openFromTheBoard();
    void ordersFromTheBoard_data();
    void ordersFromTheBoard();
    void escStopsTheLowestListedSlotOnly();
    void blockEndsWhileTheBoardIsHidden();
    void countdownLightsLeaveTheButtonsAlone();

private:
    // A name the form does not have ends the whole test program. QVERIFY is no use here: on
    // failure it returns without a value, and this function must return a pointer.
    template <typename T> T* control(const QString& name) const
    {
        T* w = m_form->findChild<T*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QString label(const QString& name) const { return control<QLabel>(name)->text(); }
    QStringList fileLines(const QString& station) const;
    bool settle();

    // Members are destroyed in reverse order, so the handlers go before the objects they were
    // built on, and the folder goes last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StationPool> m_pool;
    std::unique_ptr<TForm1> m_form;
    std::unique_ptr<BoardSlotView> m_view;
    ManualTicks m_ticks;
    FakeBooking m_booking;
    RecordedMessages m_messages;
    std::unique_ptr<SlotControl> m_handlers;
};

void TestBoardSlots::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const QString& name : {QStringLiteral("PC1"), QStringLiteral("PC2")})
        QCOMPARE(setup::createStationFolder(m_dir->path(), name).error(), QString());
    m_pool = std::make_unique<StationPool>(std::make_shared<LocalShare>(m_dir->path()), 30000);
    m_form = std::make_unique<TForm1>();
    m_form->showListed(0, QStringLiteral("PC1"));
    m_form->showListed(1, QStringLiteral("PC2"));
    m_form->setLight(0, Light::Green);
    m_form->setLight(1, Light::Green);
    m_view = std::make_unique<BoardSlotView>(*m_form);
    // The fakes outlive a single test, so what an earlier test or data row left in them is cleared
    // before new handlers are built on them.
    m_ticks = ManualTicks();
    m_booking = FakeBooking();
    m_messages.clear();
    m_handlers = std::make_unique<SlotControl>(*m_view, m_ticks, *m_pool, m_booking, m_messages);
    connectSlotButtons(*m_form, *m_handlers);
    m_form->show();
    // The lights are checked with isVisible(), which is false for a child of a hidden window, so
    // the board must really be shown.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestBoardSlots::cleanup()
{
    // The handlers work on the board and the pool, so they must be gone before either is
    // destroyed.
    m_handlers.reset();
    m_form.reset();
    m_pool.reset();
}

QStringList TestBoardSlots::fileLines(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_dir->path(), station, win::commandFile));
    // A file that cannot be opened gives one marker line, so a comparison of the whole list fails
    // with a readable reason.
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    return LineBuffer(f.readAll()).lines();
}

// Runs the event loop until the pool and the view have nothing unanswered, for about 20 seconds at
// most. The state is asked once more at the end, so an answer that came with the last events still
// counts.
bool TestBoardSlots::settle()
{
    QDeadlineTimer deadline(20000);
    while (!test::answered(*m_pool, *m_view) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return test::answered(*m_pool, *m_view);
}

void TestBoardSlots::openFromTheBoard()
{
    // Typed, not chosen from the list, and internet.
    QComboBox* minutes = control<QComboBox>(QStringLiteral("ComboBox1"));
    // Without this the typed digits would be added to the text already in the box.
    minutes->clearEditText();
    QTest::keyClicks(minutes, QStringLiteral("45"));
    QTest::mouseClick(control<QRadioButton>(QStringLiteral("RadioButtonI1")), Qt::LeftButton);
    QTest::mouseClick(control<QPushButton>(QStringLiteral("BitBtnOpen1")), Qt::LeftButton);

    // A fresh block of 45 minutes is shown as 44 minutes and 60 seconds, so the first tick below
    // changes only the seconds, to 59.
    QCOMPARE(label(QStringLiteral("LabelM1")), QStringLiteral("44"));
    QCOMPARE(label(QStringLiteral("LabelS1")), QStringLiteral("60"));
    QVERIFY(m_ticks.active[1]);
    QVERIFY(settle());
    QCOMPARE(fileLines(QStringLiteral("PC2"))[5], QStringLiteral("1"));
    QCOMPARE(fileLines(QStringLiteral("PC1"))[5], QStringLiteral("0"));
    QCOMPARE(m_booking.rows.size(), 1);
    QCOMPARE(m_booking.rows[0].station, QStringLiteral("PC2"));
    QCOMPARE(m_booking.rows[0].minutes, 45);
    QCOMPARE(m_booking.rows[0].games, false);
    // Opening keeps the operator's choices.
    QCOMPARE(minutes->currentText(), QStringLiteral("45"));
    QVERIFY(control<QRadioButton>(QStringLiteral("RadioButtonI1"))->isChecked());

    m_handlers->TimerTimer(1);
    QCOMPARE(label(QStringLiteral("LabelS1")), QStringLiteral("59"));
    QCOMPARE(label(QStringLiteral("LabelM1")), QStringLiteral("44"));
}

void TestBoardSlots::ordersFromTheBoard_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("line");
    QTest::newRow("close") << "BitBtnClose1" << 0;
    QTest::newRow("shut down") << "BitBtnStop1" << 2;
    QTest::newRow("log off") << "BitBtnExit1" << 3;
}

void TestBoardSlots::ordersFromTheBoard()
{
    QFETCH(QString, button);
    QFETCH(int, line);
    QTest::mouseClick(control<QPushButton>(button), Qt::LeftButton);
    QVERIFY(settle());
    // The whole file is compared, so an order that also set a second line, or reached PC1, would
    // fail. The minutes label still reads 00 because none of these orders starts a block.
    QStringList expected(8, QStringLiteral("0"));
    expected[line] = QStringLiteral("1");
    QCOMPARE(fileLines(QStringLiteral("PC2")), expected);
    QCOMPARE(fileLines(QStringLiteral("PC1")), QStringList(8, QStringLiteral("0")));
    QCOMPARE(label(QStringLiteral("LabelM1")), QStringLiteral("00"));
}

void TestBoardSlots::escStopsTheLowestListedSlotOnly()
{
    for (const char* b : {"BitBtnOpen0", "BitBtnOpen1"})
        QTest::mouseClick(control<QPushButton>(QLatin1String(b)), Qt::LeftButton);
    for (int k = 0; k < 3; ++k) {
        m_handlers->TimerTimer(0);
        m_handlers->TimerTimer(1);
    }
    // Both openings must have reached their files before Esc, or the checks below could read a mix
    // of old and new orders.
    QVERIFY(settle());
    QTest::keyClick(m_form.get(), Qt::Key_Escape);

    QCOMPARE(label(QStringLiteral("LabelM0")), QStringLiteral("--"));
    QCOMPARE(label(QStringLiteral("LabelS0")), QStringLiteral("--"));
    QVERIFY(!m_ticks.active[0]);
    QCOMPARE(label(QStringLiteral("LabelS1")), QStringLiteral("57"));
    QVERIFY(m_ticks.active[1]);
    QVERIFY(settle());
    QCOMPARE(fileLines(QStringLiteral("PC1")).mid(5, 3),
             (QStringList{QStringLiteral("0"), QStringLiteral("57"), QStringLiteral("14")}));
    QCOMPARE(fileLines(QStringLiteral("PC2"))[5], QStringLiteral("1"));
}

void TestBoardSlots::blockEndsWhileTheBoardIsHidden()
{
    QComboBox* minutes = control<QComboBox>(QStringLiteral("ComboBox0"));
    minutes->setCurrentText(QStringLiteral("1"));
    QTest::mouseClick(control<QPushButton>(QStringLiteral("BitBtnOpen0")), Qt::LeftButton);
    m_form->close(); // closing the board only hides it
    QVERIFY(!m_form->isVisible());
    // One minute starts as 00:60. Sixty ticks bring it to zero and the 61st ends the block, which
    // leaves dashes in place of the time left.
    for (int k = 0; k < 61; ++k)
        m_handlers->TimerTimer(0);
    QVERIFY(settle());
    QCOMPARE(fileLines(QStringLiteral("PC1")).mid(5, 3),
             (QStringList{QStringLiteral("0"), QStringLiteral("--"), QStringLiteral("--")}));
    QCOMPARE(label(QStringLiteral("LabelM0")), QStringLiteral("--"));
    QVERIFY(!m_ticks.active[0]);
}

void TestBoardSlots::countdownLightsLeaveTheButtonsAlone()
{
    m_form->setLight(0, Light::Red); // as a probe could have left it
    QTest::mouseClick(control<QPushButton>(QStringLiteral("BitBtnOpen0")), Qt::LeftButton);
    m_handlers->TimerTimer(0);
    QVERIFY(settle());
    QVERIFY(control<CircleShape>(QStringLiteral("ShapeGreen0"))->isVisible());
    QVERIFY(!control<CircleShape>(QStringLiteral("ShapeRed0"))->isVisible());

    // With its folder renamed the station can no longer be written to, so the next tick has to
    // turn the light red.
    const QString folder =
        setup::stationLocalPath(m_dir->path(), QStringLiteral("PC1"), win::clientFolder);
    QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
    m_handlers->TimerTimer(0);
    QVERIFY(settle());
    QVERIFY(!control<CircleShape>(QStringLiteral("ShapeGreen0"))->isVisible());
    QVERIFY(control<CircleShape>(QStringLiteral("ShapeRed0"))->isVisible());
    // Two ticks have passed, 60 to 58: the time runs on although the second one did not reach the
    // station.
    QCOMPARE(label(QStringLiteral("LabelS0")), QStringLiteral("58"));
    // Red from the countdown, not from a probe: the five command buttons stay usable.
    for (const char* b :
         {"BitBtnStop0", "BitBtnExit0", "BitBtnOpen0", "BitBtnClose0", "BitBtnTimeStop0"})
        QVERIFY(control<QPushButton>(QLatin1String(b))->isEnabled());
    QVERIFY(m_messages.said().isEmpty());
}

QTEST_MAIN(TestBoardSlots)
#include "TestBoardSlots.moc"
