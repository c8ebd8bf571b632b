// The chart's labels, cut from the regional short date that the day keys,
// the tables and the date boxes use: day and month, month and year.
#include "RegionalSettings.h"

#include <QtTest>

using namespace quendrix;

// Each data row gives one short date format and the three texts it must yield for 7 December 2026:
// the whole date and the two labels.
class TestShownDates : public QObject {
    Q_OBJECT
private slots:
    void labelsKeepTheRegionalOrder_data();
    void labelsKeepTheRegionalOrder();
};

void TestShownDates::labelsKeepTheRegionalOrder_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("dayAndMonth");
    QTest::addColumn<QString>("monthAndYear");
    QTest::newRow("day first") << "dd/MM/yyyy"
                               << "07/12/2026"
                               << "07/12"
                               << "12/2026";
    // Dropping the year takes its separator along, giving 12/7. Dropping the day from the middle
    // leaves a single separator, giving 12/26.
    QTest::newRow("month first") << "M/d/yy"
                                 << "12/7/26"
                                 << "12/7"
                                 << "12/26";
    QTest::newRow("year first") << "yyyy-MM-dd"
                                << "2026-12-07"
                                << "12-07"
                                << "2026-12";
    QTest::newRow("month's name") << "d MMM yyyy"
                                  << "7 Dec 2026"
                                  << "7 Dec"
                                  << "Dec 2026";
    // Quoted words stay beside the parts they join: "of" goes with the day, "in" with the year.
    QTest::newRow("quoted words") << "d 'of' MMMM 'in' yyyy"
                                  << "7 of December in 2026"
                                  << "7 of December"
                                  << "December in 2026";
}

void TestShownDates::labelsKeepTheRegionalOrder()
{
    QFETCH(QString, format);
    // The C locale gives English month names on any machine, as the expected texts need.
    RegionalSettings regional(QLocale::c());
    regional.setShortDateFormat(format);
    // Day and month differ, so a swap would show, and the one-digit day tells d from dd.
    const QDate day(2026, 12, 7);
    QTEST(regional.shortDate(day), "date");
    QTEST(regional.dayAndMonth(day), "dayAndMonth");
    QTEST(regional.monthAndYear(day), "monthAndYear");
}

QTEST_GUILESS_MAIN(TestShownDates)
#include "TestShownDates.moc"
