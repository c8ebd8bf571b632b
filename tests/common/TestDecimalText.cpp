/*
 * Runs each text through two separate readers, parseDecimal and RegionalSettings::toNumber, and
 * expects the same verdict and the same number from both. The first takes its locale from the
 * program's default and the second from the object it is called on, so each row has to set both. A
 * last test looks at the one permitted difference, the extra precision of the second reader.
 */
#include "DecimalText.h"
#include "RegionalSettings.h"

#include <QLocale>
#include <QTest>
#include <cmath>

using namespace quendrix;

// The card prices and the tariffs read a decimal typed or stored as the
// regional settings write it; both readings must take and refuse the same
// texts and give the same number.
class TestDecimalText : public QObject {
    Q_OBJECT
private slots:
    // The default locale is shared by the whole process, so it is put back after each row and
    // cannot leak into the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void bothReadings_data();
    void bothReadings();
    void tariffKeepsExtendedPrecision();
};

void TestDecimalText::bothReadings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<double>("value");

    const QString en = QStringLiteral("en_US");
    const QString de = QStringLiteral("de_DE");
    // Four hundred fives after the point, far more than a double can hold: the text is accepted
    // and rounded, not refused for its length.
    const QString longFraction = QStringLiteral("0.") + QString(400, u'5');
    // A 1 and 400 zeros is 1e400, above the largest double of about 1.8e308.
    const QString longWhole = QStringLiteral("1") + QString(400, u'0');
    QTest::addRow("point, point locale") << en << "0.5" << true << 0.5;
    QTest::addRow("whole number") << en << "7" << true << 7.0;
    QTest::addRow("comma, point locale") << en << "0,5" << false << 0.0;
    // Grouping is refused outright, so 1,000 is read neither as a thousand nor as one.
    QTest::addRow("grouped thousands") << en << "1,000" << false << 0.0;
    QTest::addRow("blanks around") << en << " 0.5 " << true << 0.5;
    QTest::addRow("blank inside") << en << "0 .5" << false << 0.0;
    QTest::addRow("minus") << en << "-1.5" << true << -1.5;
    QTest::addRow("plus") << en << "+1.5" << true << 1.5;
    QTest::addRow("two minus signs") << en << "--1" << false << 0.0;
    QTest::addRow("minus after") << en << "1.5-" << false << 0.0;
    QTest::addRow("empty") << en << "" << false << 0.0;
    QTest::addRow("blanks only") << en << "   " << false << 0.0;
    QTest::addRow("no leading digit") << en << ".5" << true << 0.5;
    QTest::addRow("no digit after point") << en << "5." << true << 5.0;
    QTest::addRow("exponent") << en << "1e3" << true << 1000.0;
    QTest::addRow("letters after") << en << "0.5x" << false << 0.0;
    QTest::addRow("infinity") << en << "inf" << false << 0.0;
    QTest::addRow("not a number") << en << "nan" << false << 0.0;
    // An 80-bit long double could hold 1e400, yet the tariff reader has to refuse it too, or the
    // two would disagree.
    QTest::addRow("overflow") << en << "1e400" << false << 0.0;
    QTest::addRow("over-long fraction") << en << longFraction << true << 0.5555555555555556;
    QTest::addRow("over-long whole, beyond a double") << en << longWhole << false << 0.0;
    QTest::addRow("comma, comma locale") << de << "0,5" << true << 0.5;
    QTest::addRow("point, comma locale") << de << "0.5" << false << 0.0;
    QTest::addRow("grouped, comma locale") << de << "1.000" << false << 0.0;
    QTest::addRow("minus, comma locale") << de << "-2,25" << true << -2.25;
    QTest::addRow("blank before, comma locale") << de << " 0,5" << true << 0.5;
}

void TestDecimalText::bothReadings()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(double, value);

    // The card prices follow the program's locale; the tariffs the one their
    // regional settings hold.
    QLocale::setDefault(QLocale(locale));
    const std::optional<double> price = parseDecimal(text);
    const std::optional<long double> tariff = RegionalSettings(QLocale(locale)).toNumber(text);

    QCOMPARE(price.has_value(), accepted);
    QCOMPARE(tariff.has_value(), accepted);
    if (!accepted)
        return;
    // QCOMPARE allows doubles a tiny relative difference, so exact bits are not tested here.
    QCOMPARE(*price, value);
    QCOMPARE(double(*tariff), value);
}

void TestDecimalText::tariffKeepsExtendedPrecision()
{
    // A tariff times minutes is formed in extended precision: "0.1" must not
    // arrive as the double nearest to it.
    const std::optional<long double> tariff =
        RegionalSettings(QLocale(QStringLiteral("en_US"))).toNumber(QStringLiteral("0.1"));
    QVERIFY(tariff);
    QVERIFY(*tariff == 0.1L);
    // Holds only where long double has more bits than double. A reader that went through double
    // would give the value on the right and fail both checks.
    QVERIFY(*tariff != static_cast<long double>(0.1));
}

QTEST_GUILESS_MAIN(TestDecimalText)
#include "TestDecimalText.moc"
