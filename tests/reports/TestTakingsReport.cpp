/*
 * Books into a fresh ledger, reads it back with takingsOf and compares the figures as short lines
 * of text. The data-driven test sends its bookings in by two routes, through f.booking or straight
 * into the tables with SQL, and checks the days and the undated keys. The other tests follow one
 * report into its kinds, stations and bars, and ask for a range that must be refused. The
 * fixture's clock and short date format are shared state: the data-driven test sets both before
 * each booking, and the format once more before the report is read.
 */
#include "TakingsReport.h"
#include "ledger/LedgerFixture.h"

#include <QTest>

using namespace quendrix;
using test::LedgerFixture;

namespace {
// One booking: when, under which short date format, and whether it was made
// before the events log (stored as the older version stored it, without the
// calendar day of its key).
struct Booking {
    QDateTime at;
    QString format;
    QString station = QStringLiteral("PC1");
    // At the data-driven test's price of 0.5 a minute, 10 minutes cost 5, hence lines such as
    // "2026-01-14 1 5".
    int minutes = 10;
    bool beforeLog = false;
    QString key = {}; // the day key of an older booking, when not its date in format
};

// The date is written in ISO form so that the expected lines do not depend on the short date
// format, which the rows change.
QString figures(const QDate& day, const Takings& t)
{
    return QStringLiteral("%1 %2 %3").arg(day.toString(Qt::ISODate)).arg(t.blocks).arg(t.amount);
}

QString figures(const QString& group, const Takings& t)
{
    return QStringLiteral("%1 %2 %3").arg(group).arg(t.blocks).arg(t.amount);
}

QDateTime at(int month, int day, int hour = 10)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

const QString dmy = QStringLiteral("dd/MM/yyyy");
const QString mdy = QStringLiteral("MM/dd/yyyy");
const QString iso = QStringLiteral("yyyy-MM-dd");
} // namespace

// Lets QTest carry the list as a data column. It specialises a Qt template, so it stands outside
// the unnamed namespace, after Booking is complete and before the first addColumn that uses it.
Q_DECLARE_METATYPE(QList<Booking>)

class TestTakingsReport : public QObject {
    Q_OBJECT
private slots:
    void eachBookingCountsInItsOwnDay_data();
    void eachBookingCountsInItsOwnDay();
    void groupsAndBars();
    void rangeEndingBeforeItStartsIsRefused();
};

void TestTakingsReport::eachBookingCountsInItsOwnDay_data()
{
    QTest::addColumn<QList<Booking>>("bookings");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("days"); // "date blocks amount"
    QTest::addColumn<QStringList>("undated");

    const QDate jan1(2026, 1, 1);
    const QDate jan31(2026, 1, 31);
    // A day without bookings has no entry in byDay: the result is an empty list, not 31 lines of
    // zeros.
    QTest::newRow("empty ledger") << QList<Booking>{} << jan1 << jan31 << QStringList{}
                                  << QStringList{};
    // Both ends belong to the range: with from and to on the 15th, the two bookings of that day
    // count (2 x 5 = 10) and the 14th and 16th do not.
    QTest::newRow("days outside the range are left out")
        << QList<Booking>{{at(1, 14), dmy},
                          {at(1, 15), dmy},
                          {at(1, 15, 11), dmy},
                          {at(1, 16), dmy}}
        << QDate(2026, 1, 15) << QDate(2026, 1, 15)
        << QStringList{QStringLiteral("2026-01-15 2 10")} << QStringList{};
    QTest::newRow("the format changed during a day: one day")
        << QList<Booking>{{at(1, 15), dmy}, {at(1, 15, 12), iso}} << jan1 << jan31
        << QStringList{QStringLiteral("2026-01-15 2 10")} << QStringList{};
    // The older booking is stored under "2026-01-14" while the report is read under dd/MM/yyyy, so
    // the key has to be recognised in a format other than the current one.
    QTest::newRow("a key in an older format from before the log")
        << QList<Booking>{{at(1, 14), iso, QStringLiteral("PC1"), 10, true}, {at(1, 15), dmy}}
        << jan1 << jan31
        << QStringList{QStringLiteral("2026-01-14 1 5"), QStringLiteral("2026-01-15 1 5")}
        << QStringList{};
    QTest::newRow("Arabic digits from before the log")
        << QList<Booking>{{at(1, 14), dmy, QStringLiteral("PC1"), 10, true,
                           QStringLiteral("١٤/٠١/٢٠٢٦")}}
        << jan1 << jan31 << QStringList{QStringLiteral("2026-01-14 1 5")} << QStringList{};
    // "03/02/2026" was the 3rd of February, then under a month-first format
    // the 2nd of March: each booking stays in its own day.
    const QList<Booking> sameKey{{at(2, 3), dmy, QStringLiteral("PC1"), 10},
                                 {at(3, 2), mdy, QStringLiteral("PC2"), 20},
                                 {at(3, 2, 11), mdy, QStringLiteral("PC2"), 2}};
    QTest::newRow("one key, two days: February")
        << sameKey << QDate(2026, 2, 1) << QDate(2026, 2, 28)
        << QStringList{QStringLiteral("2026-02-03 1 5")} << QStringList{};
    // 20 and 2 minutes at 0.5 make 10 + 1 = 11 in two blocks. Grouping by key text alone would mix
    // in February's 5.
    QTest::newRow("one key, two days: March")
        << sameKey << QDate(2026, 3, 1) << QDate(2026, 3, 31)
        << QStringList{QStringLiteral("2026-03-02 2 11")} << QStringList{};
    // The amount under "Friday" is reported apart from the days, so that money without a readable
    // date is neither lost nor put in a wrong day.
    QTest::newRow("a key no format reads is told, in no day")
        << QList<Booking>{{at(1, 14), dmy, QStringLiteral("PC1"), 10, true,
                           QStringLiteral("Friday")},
                          {at(1, 15), dmy}}
        << jan1 << jan31 << QStringList{QStringLiteral("2026-01-15 1 5")}
        << QStringList{QStringLiteral("Friday 1 5")};
}

void TestTakingsReport::eachBookingCountsInItsOwnDay()
{
    QFETCH(QList<Booking>, bookings);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, days);
    QFETCH(QStringList, undated);

    LedgerFixture f;
    for (const Booking& b : bookings) {
        f.regional.setShortDateFormat(b.format);
        f.clock.set(b.at);
        if (!b.beforeLog) {
            // The price goes in as text, 0.5 a minute; the SQL route below multiplies by the same
            // 0.5, so a booking costs the same by either route.
            const Result<qint64> r = f.booking.book(b.station, QString::number(b.minutes),
                                                    UsageKind::Games, QStringLiteral("0.5"), b.at);
            QVERIFY2(r.ok(), qPrintable(r.error()));
            continue;
        }
        // Without a key of its own, an older booking gets its date written in the row's format, as
        // 14 January under yyyy-MM-dd becomes "2026-01-14".
        const QString key = b.key.isEmpty() ? b.at.date().toString(b.format) : b.key;
        QCOMPARE(
            f.sideSql(
                {QStringLiteral("INSERT INTO DetailDays (DateDay2, StartOperation, "
                                "TimeOperation, KandOperation, Cost, Computer) VALUES "
                                "('%1', '10:00:00', %2, 'ألعاب', %3, '%4')")
                     .arg(key)
                     .arg(b.minutes)
                     .arg(b.minutes * 0.5)
                     .arg(b.station),
                 QStringLiteral("INSERT OR IGNORE INTO SumDays VALUES ('%1', NULL)").arg(key)}),
            QString());
    }
    // Keys are read with the format in force now.
    f.regional.setShortDateFormat(dmy);

    // The format is now day-first for every row, so "03/02/2026" read by format alone would be 3
    // February. The March bookings can only land in March through the day kept when they were
    // made.
    const auto result = takingsOf(f.ledger, from, to, f.regional);
    QVERIFY(std::holds_alternative<TakingsReport>(result));
    const TakingsReport& r = std::get<TakingsReport>(result);
    QStringList shown;
    Takings sum;
    for (auto it = r.byDay.cbegin(); it != r.byDay.cend(); ++it) {
        shown << figures(it.key(), it.value());
        sum += it.value();
    }
    QCOMPARE(shown, days);
    // The total covers the dated days only: in the "Friday" row it must be 1 block and 5, not 2
    // and 10.
    QCOMPARE(r.total.blocks, sum.blocks);
    QCOMPARE(r.total.amount, sum.amount);
    QStringList undatedShown;
    // undated is one sum for all undated keys together, so this line shows a key's own figures
    // only while a row has a single such key.
    for (const QString& key : r.undatedKeys)
        undatedShown << figures(key, r.undated);
    QCOMPARE(undatedShown, undated);
}

void TestTakingsReport::groupsAndBars()
{
    LedgerFixture f;
    // QVERIFY returns from the lambda only: a failed booking marks the test as failed, but the
    // lines after the call still run.
    const auto book = [&](const QDateTime& when, const QString& station, const char* minutes,
                          UsageKind kind) {
        f.clock.set(when);
        QVERIFY(f.booking
                    .book(station, QString::fromLatin1(minutes), kind, QStringLiteral("0.25"), when)
                    .ok());
    };
    book(at(1, 15), QStringLiteral("PC1"), "60", UsageKind::Games);
    book(at(1, 15, 11), QStringLiteral("PC2"), "30", UsageKind::Internet);
    book(at(1, 17), QStringLiteral("PC1"), "10", UsageKind::Internet);
    book(at(2, 1), QStringLiteral("PC3"), "4", UsageKind::Games);

    // Leaves out the booking of 1 February, which only the longer range further down takes in.
    const auto result = takingsOf(f.ledger, QDate(2026, 1, 14), QDate(2026, 1, 17), f.regional);
    const TakingsReport& r = std::get<TakingsReport>(result);
    QStringList kinds;
    for (auto it = r.byKind.cbegin(); it != r.byKind.cend(); ++it)
        kinds << figures(it.key(), it.value());
    // At 0.25 a minute, games are 60 minutes = 15, and internet is 30 + 10 minutes = 7.5 + 2.5 =
    // 10.
    QCOMPARE(kinds, (QStringList{QStringLiteral("ألعاب 1 15"), QStringLiteral("أنترنيت 2 10")}));
    QStringList stations;
    for (auto it = r.byStation.cbegin(); it != r.byStation.cend(); ++it)
        stations << figures(it.key(), it.value());
    QCOMPARE(stations, (QStringList{QStringLiteral("PC1 2 17.5"), QStringLiteral("PC2 1 7.5")}));
    QCOMPARE(r.total.minutes, 100);

    // A bar for every day of the range, the empty ones too.
    TakingsBars bars = takingsBars(r);
    QCOMPARE(bars.step, TakingsBars::Step::Day);
    QCOMPARE(bars.starts.size(), 4);
    QCOMPARE(bars.starts.first(), QDate(2026, 1, 14));
    // The 15th holds both its bookings, 15 + 7.5 = 22.5; the 14th and 16th stay as zeros, so that
    // the bars line up with starts.
    QCOMPARE(bars.amounts, (QList<double>{0, 22.5, 0, 2.5}));

    // Months over a longer range.
    const TakingsReport year = std::get<TakingsReport>(
        takingsOf(f.ledger, QDate(2025, 12, 20), QDate(2026, 3, 5), f.regional));
    bars = takingsBars(year);
    QCOMPARE(bars.step, TakingsBars::Step::Month);
    // A month's bar starts on the 1st even when the range begins later: 20 December gives 1
    // December.
    QCOMPARE(bars.starts, (QList<QDate>{QDate(2025, 12, 1), QDate(2026, 1, 1), QDate(2026, 2, 1),
                                        QDate(2026, 3, 1)}));
    // January is 22.5 + 2.5 = 25 and February 4 x 0.25 = 1.
    QCOMPARE(bars.amounts, (QList<double>{0, 25, 1, 0}));
}

void TestTakingsReport::rangeEndingBeforeItStartsIsRefused()
{
    LedgerFixture f;
    const auto result = takingsOf(f.ledger, QDate(2026, 1, 2), QDate(2026, 1, 1), f.regional);
    // get_if gives null when the result holds a report, so the check below must come before failed
    // is used.
    const auto* failed = std::get_if<TakingsError>(&result);
    QVERIFY(failed);
    QCOMPARE(failed->kind, TakingsError::Kind::RangeEndsBeforeStart);
    QCOMPARE(failed->text, rangeEndsBeforeStartText());
}

QTEST_MAIN(TestTakingsReport)
#include "TestTakingsReport.moc"
