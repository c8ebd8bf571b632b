// The cards tab's sums from the card table: cards made per day and kind,
// minutes used per day, station and kind, minutes still on cards; each
// table as its CSV rows.
#include "CardsFixture.h"
#include "CardsReport.h"
#include "Language.h"
#include "ReportCsv.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
enum Which { Made, Used, Left };

ReportTable tableOf(Which which, const CardsReport& r)
{
    switch (which) {
    case Made:
        return cardsMadeTable(r);
    case Used:
        return cardMinutesUsedTable(r);
    case Left:
        break;
    }
    return cardMinutesLeftTable(r);
}

// The table's CSV records after its header line.
QStringList csvRows(const ReportTable& table)
{
    QStringList lines = QString::fromUtf8(toCsv(table).mid(3)).split(u"\r\n"_s);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty())
        lines.removeFirst();
    return lines;
}
} // namespace

class TestCardsReport : public QObject {
    Q_OBJECT
private slots:
    void tablesOfARange_data();
    void tablesOfARange();
    void kindsShownInTheWindowsLanguage();
    void olderLayoutGivesOnlyTheMinutesLeft();
    void missingTableIsAnError();
};

void TestCardsReport::tablesOfARange_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("rows");
    const QString g = gamesText;
    const QString i = internetText;
    const QString total = totalRowTitle();
    const QDate jan1(2026, 1, 1), jan4(2026, 1, 4), jan31(2026, 1, 31);
    QTest::newRow("made in January, by day and kind")
        << jan1 << jan31 << int(Made)
        << QStringList{u"2026-01-03,%1,2,45,22.5"_s.arg(g), u"2026-01-05,%1,1,60,30"_s.arg(i),
                       u"%1,,3,105,52.5"_s.arg(total)};
    QTest::newRow("made in February")
        << QDate(2026, 2, 1) << QDate(2026, 2, 28) << int(Made)
        << QStringList{u"2026-02-01,%1,1,120,60"_s.arg(i), u"%1,,1,120,60"_s.arg(total)};
    // The use across the restart counts once, on the day it ended; the
    // running card counts nowhere yet.
    QTest::newRow("used in January, by day, station and kind")
        << jan1 << jan31 << int(Used)
        << QStringList{u"2026-01-03,PC1,%1,1,20"_s.arg(g), u"2026-01-04,PC1,%1,1,15"_s.arg(i),
                       u"2026-01-04,PC2,%1,1,10"_s.arg(g), u"%1,,,3,45"_s.arg(total)};
    QTest::newRow("used on one day")
        << jan4 << jan4 << int(Used)
        << QStringList{u"2026-01-04,PC1,%1,1,15"_s.arg(i), u"2026-01-04,PC2,%1,1,10"_s.arg(g),
                       u"%1,,,2,25"_s.arg(total)};
    QTest::newRow("nothing made on one day")
        << jan4 << jan4 << int(Made) << QStringList{u"%1,,0,0,0"_s.arg(total)};
    // Now, whatever the range: the running card's 15 minutes count, the used-up ones none.
    QTest::newRow("minutes left on cards not used up")
        << jan4 << jan4 << int(Left)
        << QStringList{u"%1,1,15"_s.arg(g), u"%1,2,165"_s.arg(i), u"%1,3,180"_s.arg(total)};
}

void TestCardsReport::tablesOfARange()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(int, which);
    QFETCH(QStringList, rows);
    CardsFixture f;
    QCOMPARE(f.error, QString());
    const Result<CardsReport> r = cardsOf(f.tree.drive, from, to);
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QCOMPARE(csvRows(tableOf(Which(which), *r)), rows);
    // The card made before the table kept days is told apart, in every range.
    QCOMPARE(r->undatedMade, 1);
}

void TestCardsReport::kindsShownInTheWindowsLanguage()
{
    CardsFixture f;
    QCOMPARE(f.error, QString());
    const Result<CardsReport> r = cardsOf(f.tree.drive, QDate(2026, 1, 1), QDate(2026, 1, 31));
    QVERIFY(r.ok());
    // Kept as stored; shown in the language of the window.
    QCOMPARE(r->made.first().kind, usageKindText(UsageKind::Games));
    QCoreApplication& app = *QCoreApplication::instance();
    const auto arabicAgain = qScopeGuard([&app] { installLanguage(app, u"ar"_s); });
    QVERIFY(installLanguage(app, u"en"_s));
    QCOMPARE(csvRows(cardsMadeTable(*r)),
             (QStringList{u"2026-01-03,Games,2,45,22.5"_s, u"2026-01-05,Internet,1,60,30"_s,
                          u"Total,,3,105,52.5"_s}));
}

void TestCardsReport::olderLayoutGivesOnlyTheMinutesLeft()
{
    CardsFixture f;
    QCOMPARE(f.error, QString());
    f.sql({u"DROP TABLE CardMade"_s, u"DROP TABLE CardUses"_s,
           u"ALTER TABLE CardSessions DROP COLUMN Request"_s, u"PRAGMA user_version=2"_s});
    QCOMPARE(f.error, QString());
    // Read only: the file stays as it is for the counter to upgrade.
    const Result<CardsReport> r = cardsOf(f.tree.drive, QDate(2026, 1, 1), QDate(2026, 1, 31));
    QVERIFY2(r.ok(), qPrintable(r.error()));
    QVERIFY(r->made.isEmpty());
    QVERIFY(r->used.isEmpty());
    QCOMPARE(csvRows(cardMinutesLeftTable(*r)).last(), u"%1,3,180"_s.arg(totalRowTitle()));
}

void TestCardsReport::missingTableIsAnError()
{
    CardTree tree;
    QVERIFY(QFile::remove(tree.cardFile()));
    const Result<CardsReport> r = cardsOf(tree.drive, QDate(2026, 1, 1), QDate(2026, 1, 31));
    QVERIFY(!r.ok());
    QVERIFY2(r.error().contains(u"Card.db"_s), qPrintable(r.error()));
}

QTEST_GUILESS_MAIN(TestCardsReport)
#include "TestCardsReport.moc"
