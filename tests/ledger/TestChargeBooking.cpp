/*
 * Books through ChargeBooking into a real ledger file and reads the rows back with Ledger::days
 * and Ledger::details, so the checks bear on what was stored and not only on what book returned.
 * The tests start from a LedgerFixture with an empty ledger and a clock at a known time, which
 * they move by hand to place bookings. The thread through them is the day key: the regional short
 * date as text, cut to its field, ties the detail rows of a day to a single day row. Around it
 * they pin the exact rounding of the cost, the refusals that must leave no trace and the form of
 * the time of day.
 */
#include "LedgerFixture.h"
#include "PlatformTexts.h"
#include "support/Must.h"

#include <QSignalSpy>
#include <QTest>

using namespace quendrix;
using test::LedgerFixture;

namespace {
// The kind of use is stored as these words, so the rows are compared with the text and not with
// UsageKind.
const QString kGames = QStringLiteral("ألعاب");
const QString kInternet = QStringLiteral("أنترنيت");
} // namespace

// QtTest runs the private slots as tests, while a slot ending in _data only fills the table for
// the slot it is named after. The class keeps no state, so a test can be run alone or in another
// order.
class TestChargeBooking : public QObject {
    Q_OBJECT
private slots:
    void firstBookingOfADayAddsItsRow();
    void costIsMinutesTimesTariff_data();
    void costIsMinutesTimesTariff();
    void refusedBookingStoresNothing_data();
    void refusedBookingStoresNothing();
    void textsAreCutToTheirFields();
    void changedDateFormatStartsASecondDayRow();
    void timeOfDayHasNoZone_data();
    void timeOfDayHasNoZone();
};

// Two bookings of one day must share a day row: the first adds it, the second finds it by its key.
// The detail rows are then compared field by field.
void TestChargeBooking::firstBookingOfADayAddsItsRow()
{
    LedgerFixture f;
    QVERIFY2(f.createError.isEmpty(), qPrintable(f.createError));
    // The spy records only what is emitted after it is attached, so it has to stand before the
    // first booking.
    QSignalSpy booked(&f.ledger, &Ledger::booked);

    const Result<qint64> first =
        f.booking.book(QStringLiteral("PC3"), QStringLiteral("15"), UsageKind::Games,
                       QStringLiteral("0.5"), f.clock.now());
    QVERIFY2(first.ok(), qPrintable(first.error()));
    QList<DayRow> days = test::must(f.ledger.days());
    QCOMPARE(days.size(), 1);
    QCOMPARE(days[0].dateDay, QStringLiteral("15/01/2026"));
    // Booking does not total the day; the sum stays null, which is not the same as 0, until it is
    // computed.
    QVERIFY(!days[0].sumDay.has_value());

    // 10:00:00 plus 125 seconds is 10:02:05, the start expected in the second row.
    f.clock.advanceSecs(125);
    const Result<qint64> second =
        f.booking.book(QStringLiteral("PC1"), QStringLiteral("60"), UsageKind::Internet,
                       QStringLiteral("0.25"), f.clock.now());
    QVERIFY2(second.ok(), qPrintable(second.error()));
    QVERIFY(second.value() > first.value());
    QCOMPARE(test::must(f.ledger.days()).size(), 1);

    const QList<DetailRow> rows = test::must(f.ledger.details(QStringLiteral("15/01/2026")));
    QCOMPARE(rows.size(), 2);
    // The rows are expected in the order of booking: PC3 was booked first and stays ahead of PC1.
    QCOMPARE(rows[0].autoId, first.value());
    QCOMPARE(rows[0].dateDay2, QStringLiteral("15/01/2026"));
    QCOMPARE(rows[0].startOperation, QStringLiteral("10:00:00"));
    QCOMPARE(rows[0].timeOperation, qint16(15));
    QCOMPARE(rows[0].kandOperation, kGames);
    QCOMPARE(rows[0].cost, std::optional<double>(7.5));
    QCOMPARE(rows[0].computer, QStringLiteral("PC3"));
    QCOMPARE(rows[1].startOperation, QStringLiteral("10:02:05"));
    QCOMPARE(rows[1].timeOperation, qint16(60));
    QCOMPARE(rows[1].kandOperation, kInternet);
    QCOMPARE(rows[1].cost, std::optional<double>(15.0));
    QCOMPARE(rows[1].computer, QStringLiteral("PC1"));
    // The signal comes once for each booking, also for the second one, which added no day row. Its
    // first argument is the day key.
    QCOMPARE(booked.size(), 2);
    QCOMPARE(booked[0][0].toString(), QStringLiteral("15/01/2026"));
}

// Each row gives the texts as an operator would type them, the locale that reads them and the one
// double that may be stored.
void TestChargeBooking::costIsMinutesTimesTariff_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<double>("cost");

    QTest::newRow("15 at 0.5") << QStringLiteral("C") << QStringLiteral("15")
                               << QStringLiteral("0.5") << 7.5;
    QTest::newRow("60 at 0.25") << QStringLiteral("C") << QStringLiteral("60")
                                << QStringLiteral("0.25") << 15.0;
    // In plain doubles 3 × 0.1 is 0.30000000000000004; formed in extended
    // precision and rounded once it is the double nearest 0.3.
    QTest::newRow("3 at 0.1, extended precision")
        << QStringLiteral("C") << QStringLiteral("3") << QStringLiteral("0.1") << 0.3;
    // In plain doubles 7 × 0.1 is 0.7000000000000001, so this row too fails if the product is
    // formed in double.
    QTest::newRow("7 at 0.1, extended precision")
        << QStringLiteral("C") << QStringLiteral("7") << QStringLiteral("0.1") << 0.7;
    // 2.5e-1 is 0.25, and 20 × 0.25 is 5.
    QTest::newRow("exponent") << QStringLiteral("C") << QStringLiteral("20")
                              << QStringLiteral("2.5e-1") << 5.0;
    // German writes the decimal sign as a comma, so "0,5" is one half here, while the C locale
    // refuses the same text in the table of refusals below.
    QTest::newRow("regional comma")
        << QStringLiteral("de_DE") << QStringLiteral("15") << QStringLiteral("0,5") << 7.5;
    // Zero is a valid tariff: the cost is stored as 0 and not left null, which the test checks
    // with has_value.
    QTest::newRow("zero tariff") << QStringLiteral("C") << QStringLiteral("45")
                                 << QStringLiteral("0") << 0.0;
    // 32767 is the largest signed 16-bit number and the last one the field takes; 32767 × 0.5 =
    // 16383.5 is exact in a double.
    QTest::newRow("most minutes") << QStringLiteral("C") << QStringLiteral("32767")
                                  << QStringLiteral("0.5") << 16383.5;
}

void TestChargeBooking::costIsMinutesTimesTariff()
{
    QFETCH(QString, locale);
    QFETCH(QString, minutes);
    QFETCH(QString, tariff);
    QFETCH(double, cost);

    LedgerFixture f;
    // Assigned in place, so the booking object built over these settings works with the new
    // locale. The fixed date format of the fixture is lost with it.
    f.regional = RegionalSettings(QLocale(locale));
    const Result<qint64> r =
        f.booking.book(QStringLiteral("PC1"), minutes, UsageKind::Games, tariff, f.clock.now());
    QVERIFY2(r.ok(), qPrintable(r.error()));
    // The day key now depends on the locale, so it is taken from the stored day row and not
    // spelled out. With no day stored, value(0) gives a default row where an index would run past
    // the list.
    const QList<DetailRow> rows =
        test::must(f.ledger.details(test::must(f.ledger.days()).value(0).dateDay));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].timeOperation, qint16(minutes.toInt()));
    QVERIFY(rows[0].cost.has_value());
    // Exact: the stored double is the one rounding of the product.
    QVERIFY2(*rows[0].cost == cost, qPrintable(QString::number(*rows[0].cost, 'g', 17)));
}

// One of the two inputs is bad in each row and the other is good, so the expected text shows which
// check refused the booking.
void TestChargeBooking::refusedBookingStoresNothing_data()
{
    QTest::addColumn<QString>("minutes");
    QTest::addColumn<QString>("tariff");
    QTest::addColumn<QString>("error");

    // The range is that of a signed 16-bit field; each row fills %1 with the number it tries.
    const QString fieldRange = QStringLiteral(
        "%1 is not a valid value for field 'TimeOperation'. The allowed range is -32768 to 32767");
    QTest::newRow("tariff not a number") << QStringLiteral("15") << QStringLiteral("abc")
                                         << notValidFloatText(QStringLiteral("abc"));
    QTest::newRow("tariff empty") << QStringLiteral("15") << QString()
                                  << notValidFloatText(QString());
    QTest::newRow("tariff with a stray letter") << QStringLiteral("15") << QStringLiteral("0.5x")
                                                << notValidFloatText(QStringLiteral("0.5x"));
    // The fixture's locale is C, whose decimal sign is the point.
    QTest::newRow("tariff with another decimal comma")
        << QStringLiteral("15") << QStringLiteral("0,5")
        << notValidFloatText(QStringLiteral("0,5"));
    // Qt's own conversion from text accepts "inf" as a number, so relying on it alone would let an
    // infinite cost through.
    QTest::newRow("tariff infinite") << QStringLiteral("15") << QStringLiteral("inf")
                                     << notValidFloatText(QStringLiteral("inf"));
    // 32768 and -32769 are the first numbers outside on either side. They are proper integers,
    // hence the message about the field and not the one about the text.
    QTest::newRow("minutes above 16 bits")
        << QStringLiteral("32768") << QStringLiteral("0.5") << fieldRange.arg(32768);
    QTest::newRow("minutes below 16 bits")
        << QStringLiteral("-32769") << QStringLiteral("0.5") << fieldRange.arg(-32769);
    QTest::newRow("minutes letters") << QStringLiteral("abc") << QStringLiteral("0.5")
                                     << notValidIntegerText(QStringLiteral("abc"));
    QTest::newRow("minutes empty")
        << QString() << QStringLiteral("0.5") << notValidIntegerText(QString());
    // A fraction is refused, neither rounded nor cut to 1.
    QTest::newRow("minutes a fraction") << QStringLiteral("1.5") << QStringLiteral("0.5")
                                        << notValidIntegerText(QStringLiteral("1.5"));
}

void TestChargeBooking::refusedBookingStoresNothing()
{
    QFETCH(QString, minutes);
    QFETCH(QString, tariff);
    QFETCH(QString, error);

    LedgerFixture f;
    const Result<qint64> r =
        f.booking.book(QStringLiteral("PC1"), minutes, UsageKind::Games, tariff, f.clock.now());
    QCOMPARE(r.error(), error);
    // No day row either: a refused booking must not leave a day without details.
    QCOMPARE(test::must(f.ledger.days()).size(), 0);

    // The other kind, with a tariff that is a number, still books.
    const Result<qint64> other =
        f.booking.book(QStringLiteral("PC1"), QStringLiteral("15"), UsageKind::Internet,
                       QStringLiteral("0.5"), f.clock.now());
    QVERIFY2(other.ok(), qPrintable(other.error()));
    const QList<DetailRow> rows = test::must(f.ledger.details(QStringLiteral("15/01/2026")));
    // The day row exists by now, so a detail row left over from the refused booking would be
    // counted here as a second one.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].kandOperation, kInternet);
}

// Checks the two text fields that can overflow: 15 characters for the day key and 35 for the
// station name.
void TestChargeBooking::textsAreCutToTheirFields()
{
    LedgerFixture f;
    // A day key longer than its field: both bookings of the day must meet the
    // same cut key, or the second would add a second day row.
    f.regional.setShortDateFormat(QStringLiteral("dddd d MMMM yyyy"));
    // One letter longer than the field, so that the cut takes off just the final X.
    const QString name36 = QStringLiteral("STATION-NAME-OF-THIRTY-SIX-LETTERS-X");
    QCOMPARE(name36.size(), 36);
    // Forty letters, which are 80 bytes in UTF-8. The cut counts characters: 35 of them must
    // remain, not 35 bytes.
    const QString arabic = QStringLiteral("جهاز").repeated(10);
    QVERIFY(f.booking
                .book(name36, QStringLiteral("15"), UsageKind::Games, QStringLiteral("0.5"),
                      f.clock.now())
                .ok());
    f.clock.advanceSecs(60);
    QVERIFY(f.booking
                .book(arabic, QStringLiteral("30"), UsageKind::Games, QStringLiteral("0.5"),
                      f.clock.now())
                .ok());

    const QList<DayRow> days = test::must(f.ledger.days());
    QCOMPARE(days.size(), 1);
    // "Thursday 15 January 2026" cut after 15 characters: 8 for the weekday, a space, 2 for the
    // day, a space and 3 of the month.
    QCOMPARE(days[0].dateDay, QStringLiteral("Thursday 15 Jan"));
    const QList<DetailRow> rows = test::must(f.ledger.details(days[0].dateDay));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].computer, name36.left(35));
    QCOMPARE(rows[1].computer, arabic.left(35));
    QCOMPARE(rows[1].dateDay2, QStringLiteral("Thursday 15 Jan"));
}

// The key is a text and not a date, so one calendar day written in two formats makes two day rows,
// and the details are divided between them.
void TestChargeBooking::changedDateFormatStartsASecondDayRow()
{
    LedgerFixture f;
    QVERIFY(f.booking
                .book(QStringLiteral("PC1"), QStringLiteral("15"), UsageKind::Games,
                      QStringLiteral("0.5"), f.clock.now())
                .ok());
    f.regional.setShortDateFormat(QStringLiteral("yyyy-MM-dd"));
    f.clock.advanceSecs(60);
    QVERIFY(f.booking
                .book(QStringLiteral("PC2"), QStringLiteral("30"), UsageKind::Games,
                      QStringLiteral("0.5"), f.clock.now())
                .ok());
    // The third booking finds the key that the second one added, so no third day row may appear.
    QVERIFY(f.booking
                .book(QStringLiteral("PC3"), QStringLiteral("45"), UsageKind::Games,
                      QStringLiteral("0.5"), f.clock.now())
                .ok());

    const QList<DayRow> days = test::must(f.ledger.days());
    QCOMPARE(days.size(), 2);
    // Rows come in the order of the key texts.
    QCOMPARE(days[0].dateDay, QStringLiteral("15/01/2026"));
    // The first character decides the order, "1" before "2".
    QCOMPARE(days[1].dateDay, QStringLiteral("2026-01-15"));
    QCOMPARE(test::must(f.ledger.details(days[0].dateDay)).size(), 1);
    const QList<DetailRow> second = test::must(f.ledger.details(days[1].dateDay));
    QCOMPARE(second.size(), 2);
    QCOMPARE(second[0].computer, QStringLiteral("PC2"));
    QCOMPARE(second[1].computer, QStringLiteral("PC3"));
}

void TestChargeBooking::timeOfDayHasNoZone_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("stored");
    // The locale's long time format names a time zone, which the field has
    // no room for; the time of day is what is kept. The day is 1 March 2026.
    QTest::newRow("C") << QStringLiteral("C") << QStringLiteral("1 Mar 2026")
                       << QStringLiteral("22:05:09");
    // Only the zone is dropped; the PM mark belongs to the time of day and stays.
    QTest::newRow("en_US") << QStringLiteral("en_US") << QStringLiteral("3/1/26")
                           << QStringLiteral("10:05:09 PM");
    QTest::newRow("fi_FI") << QStringLiteral("fi_FI") << QStringLiteral("1.3.2026")
                           << QStringLiteral("22.05.09");
}

// Uses the locale's own long time format, where the other tests run with the fixture's hh:mm:ss or
// do not look at the time.
void TestChargeBooking::timeOfDayHasNoZone()
{
    QFETCH(QString, locale);
    QFETCH(QString, day);
    QFETCH(QString, stored);
    LedgerFixture f;
    f.regional = RegionalSettings(QLocale(locale));
    // An hour past noon tells a 12-hour form from a 24-hour one, and the single-digit minute and
    // second show whether zeros are kept.
    f.clock.set(QDateTime(QDate(2026, 3, 1), QTime(22, 5, 9)));
    // The tariff "0" has no decimal sign, so the same text can be read in all three locales.
    QVERIFY(f.booking
                .book(QStringLiteral("PC1"), QStringLiteral("15"), UsageKind::Games,
                      QStringLiteral("0"), f.clock.now())
                .ok());
    const QList<DayRow> days = test::must(f.ledger.days());
    QCOMPARE(days.size(), 1);
    QCOMPARE(days[0].dateDay, day);
    QCOMPARE(test::must(f.ledger.details(days[0].dateDay)).value(0).startOperation, stored);
}

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestChargeBooking)
#include "TestChargeBooking.moc"
