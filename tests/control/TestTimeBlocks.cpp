#include "Ledger.h"
#include "ServerTexts.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotTimers.h"
#include "StationBoard.h"
#include "TForm1.h"
#include "TFormControl.h"
#include "TFormTools.h"
#include "TimeBlocks.h"
#include "board/BoardFixture.h"
#include "support/Answered.h"
#include "support/BoardLights.h"
#include "support/Must.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace quendrix;
using namespace quendrix::test;

// The whole server as the program builds it: board, tools window, real
// timers, the real ledger and station folders.
class TestTimeBlocks : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultOpeningIsBookedInTheLedger();
    void ledgerFailureIsToldInItsOwnWords();
    void tariffThatIsNoNumberOpensNothing();
    void typedMinutesAreWhatIsOpened_data();
    void typedMinutesAreWhatIsOpened();

private:
    QPushButton* button(const QString& name) const
    {
        return m_app->form1().findChild<QPushButton*>(name);
    }
    QString label(const QString& name) const
    {
        return m_app->form1().findChild<QLabel*>(name)->text();
    }
    // Every request to the listed stations has been answered and handled.
    bool allAnswered() const { return answered(m_app->pool(), m_app->form1()); }
    QStringList commandLines(const QString& station) const;
    // The detail rows, when the ledger holds exactly one day.
    QList<DetailRow> bookedRows() const;

    std::unique_ptr<BoardFixture> m_fx;
    std::unique_ptr<ServerApp> m_app;
};

void TestTimeBlocks::init()
{
    m_fx =
        std::make_unique<BoardFixture>(QStringList{QStringLiteral("PC1"), QStringLiteral("PC2")});
    m_fx->makeStation(QStringLiteral("PC1"));
    m_fx->makeStation(QStringLiteral("PC2"));
    m_app = m_fx->makeApp();
    m_app->chooseTimedWorking();
    QTRY_COMPARE(test::unlitSlots(m_app->form1()), 0);
}

void TestTimeBlocks::cleanup()
{
    m_app.reset();
    m_fx.reset();
}

QStringList TestTimeBlocks::commandLines(const QString& station) const
{
    QFile f(setup::stationLocalPath(m_fx->netRoot, station, win::commandFile));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return LineBuffer(f.readAll()).lines();
}

QList<DetailRow> TestTimeBlocks::bookedRows() const
{
    const QList<DayRow> days = test::must(m_app->ledger().days());
    return days.size() == 1 ? test::must(m_app->ledger().details(days[0].dateDay))
                            : QList<DetailRow>{};
}

void TestTimeBlocks::defaultOpeningIsBookedInTheLedger()
{
    QTest::mouseClick(button(QStringLiteral("BitBtnOpen0")), Qt::LeftButton);
    QCOMPARE(label(QStringLiteral("LabelM0")), QStringLiteral("14"));
    QCOMPARE(label(QStringLiteral("LabelS0")), QStringLiteral("60"));
    auto* timer = m_app->formTools().findChild<QTimer*>(QStringLiteral("Timer0"));
    QVERIFY(timer);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);
    QVERIFY(timer->isActive());
    QVERIFY(!m_app->formTools().findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());

    QTRY_VERIFY(allAnswered());
    QCOMPARE(commandLines(QStringLiteral("PC1")).value(5), QStringLiteral("1"));
    const QList<DetailRow> rows = bookedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].timeOperation, qint16(15));
    QCOMPARE(rows[0].kandOperation, QStringLiteral("ألعاب"));
    QCOMPARE(rows[0].cost, std::optional<double>(7.5));
    QCOMPARE(rows[0].computer, QStringLiteral("PC1"));
    QVERIFY(m_fx->messages.said().isEmpty() && m_fx->messages.errors().isEmpty());

    // The real timer ticks the block on the board and in the station's file.
    QTRY_COMPARE_WITH_TIMEOUT(commandLines(QStringLiteral("PC1")).value(6), QStringLiteral("59"),
                              5000);
    QTest::mouseClick(button(QStringLiteral("BitBtnTimeStop0")), Qt::LeftButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(label(QStringLiteral("LabelM0")), QStringLiteral("--"));
    QTRY_COMPARE(commandLines(QStringLiteral("PC1")).value(5), QStringLiteral("0"));
    QCOMPARE(bookedRows().size(), 1);
}

void TestTimeBlocks::ledgerFailureIsToldInItsOwnWords()
{
    // The ledger file is gone after the start: the station opens, the booking fails.
    QVERIFY(QFile::remove(Ledger::localPath(DrivePaths(m_fx->driveC))));
    QTest::mouseClick(button(QStringLiteral("BitBtnOpen1")), Qt::LeftButton);
    QTRY_VERIFY(allAnswered());
    QTRY_COMPARE(m_fx->messages.errors().size(), 1);
    QVERIFY(m_fx->messages.said().isEmpty());
    QVERIFY(m_fx->messages.errors()[0] != connectionFailureText);
    QCOMPARE(commandLines(QStringLiteral("PC2")).value(5), QStringLiteral("1"));
    QVERIFY(m_app->formTools().findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
}

void TestTimeBlocks::tariffThatIsNoNumberOpensNothing()
{
    m_app->formControl().Edit2->setText(QStringLiteral("abc"));
    QTest::mouseClick(button(QStringLiteral("BitBtnOpen0")), Qt::LeftButton);
    QCOMPARE(m_fx->messages.said(), QStringList{inputErrorText});
    QCOMPARE(label(QStringLiteral("LabelM0")), QStringLiteral("00"));
    QVERIFY(!m_app->formTools().findChild<QTimer*>(QStringLiteral("Timer0"))->isActive());
    QVERIFY(allAnswered()); // nothing was sent
    QCOMPARE(commandLines(QStringLiteral("PC1")).value(5), QStringLiteral("0"));
}

void TestTimeBlocks::typedMinutesAreWhatIsOpened_data()
{
    // Each typed text begins one of the list's items, which a completing box
    // would turn into that item.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("minutes");
    QTest::addRow("1, not 10") << "1" << 1;
    QTest::addRow("2, not 20") << "2" << 2;
    QTest::addRow("6, not 60") << "6" << 6;
    QTest::addRow("12, not 120") << "12" << 12;
}

void TestTimeBlocks::typedMinutesAreWhatIsOpened()
{
    QFETCH(QString, typed);
    QFETCH(int, minutes);
    auto* box = m_app->form1().findChild<QComboBox*>(QStringLiteral("ComboBox0"));
    QVERIFY(box && box->lineEdit());
    // Completion works only in the box that has the keyboard, as the operator's does.
    m_app->form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&m_app->form1()));
    QTest::mouseClick(box->lineEdit(), Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), box);
    box->lineEdit()->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, typed);
    QCOMPARE(box->currentText(), typed);
    QTest::mouseClick(button(QStringLiteral("BitBtnOpen0")), Qt::LeftButton);
    QCOMPARE(label(QStringLiteral("LabelM0")), QString::number(minutes - 1));
    QTRY_VERIFY(allAnswered());
    const QList<DetailRow> rows = bookedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].timeOperation, qint16(minutes));
    QCOMPARE(rows[0].cost, std::optional<double>(minutes * 0.5));
    QVERIFY(m_fx->messages.said().isEmpty() && m_fx->messages.errors().isEmpty());
}

QTEST_MAIN(TestTimeBlocks)
#include "TestTimeBlocks.moc"
