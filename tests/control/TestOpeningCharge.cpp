/*
 * Holds a station's write in the share, moves the clock past midnight, then lets the write go and
 * reads the result back from a real ledger. SlotControl, StationPool and LedgerBooking work
 * together as they are; the slots, ticks and messages are doubles. The order matters: the click
 * comes first, then the clock change, and only then the release.
 */
#include "LedgerBooking.h"
#include "Messages.h"
#include "SetupTree.h"
#include "SlotControl.h"
#include "SlotFixture.h"
#include "StationPool.h"
#include "ledger/LedgerFixture.h"
#include "support/Answered.h"
#include "support/HeldShare.h"
#include "support/Must.h"

#include <QTest>

using namespace quendrix;
using namespace quendrix::test;

// An opening is booked with the values read at its click, the day and the
// time of day included, however late its station confirms it.
class TestOpeningCharge : public QObject {
    Q_OBJECT
private slots:
    void bookedUnderTheDayAndTimeOfTheClick();
};

void TestOpeningCharge::bookedUnderTheDayAndTimeOfTheClick()
{
    const QString pc1 = QStringLiteral("PC1");
    LedgerFixture ledger;
    QVERIFY2(ledger.createError.isEmpty(), qPrintable(ledger.createError));
    QTemporaryDir net;
    QCOMPARE(setup::createStationFolder(net.path(), pc1).error(), QString());
    auto share = std::make_shared<HeldShare>(std::make_shared<LocalShare>(net.path()));
    // The 30 second time-out leaves room for the held write, which must be answered late rather
    // than given up.
    StationPool pool(share, 30000);
    FakeSlots view;
    view.board[0].name = pc1;
    view.board[0].minutesBox = QStringLiteral("15");
    ManualTicks ticks;
    RecordedMessages messages;
    LedgerBooking booking(ledger.booking, ledger.regional, ledger.clock,
                          [](bool) { return QStringLiteral("0.5"); });
    SlotControl control(view, ticks, pool, booking, messages);

    // The station takes its time: the answer comes after midnight.
    share->hold(pc1, HeldShare::Call::Write);
    ledger.clock.set(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)));
    control.BitBtnOpenClick(0);
    // The clock may move only once the write is known to be waiting, so the station's answer
    // surely falls in the new year.
    QTRY_COMPARE(share->waiting(pc1), 1);
    ledger.clock.set(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 2)));
    share->release(pc1);
    QTRY_VERIFY(answered(pool, view));

    QCOMPARE(messages.said(), QStringList());
    QCOMPARE(messages.errors(), QStringList());
    const QList<DayRow> days = test::must(ledger.ledger.days());
    QCOMPARE(days.size(), 1);
    QCOMPARE(days[0].dateDay, QStringLiteral("31/12/2026"));
    const QList<DetailRow> rows = test::must(ledger.ledger.details(QStringLiteral("31/12/2026")));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].dateDay2, QStringLiteral("31/12/2026"));
    QCOMPARE(rows[0].startOperation, QStringLiteral("23:59:59"));
    QCOMPARE(rows[0].timeOperation, qint16(15));
    // The tariff callback gives 0.5 for either kind, so 15 minutes cost 15 * 0.5 = 7.5.
    QCOMPARE(rows[0].cost, std::optional<double>(7.5));
    QCOMPARE(rows[0].computer, pc1);
}

// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestOpeningCharge)
#include "TestOpeningCharge.moc"
