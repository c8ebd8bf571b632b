/*
 * Follows the card list from the stored table to the text of the finished PDF. Cards are made
 * through CardTable on a temporary drive, read back with CardListReader, laid out by
 * CardListReport and printed, and the PDF's text is then matched line by line against the rows
 * that were read. The page arithmetic is checked by itself in millimetres. An empty table and a
 * missing one are kept apart: the first gives no error and no output, the second gives an error.
 * Tests that need a drive build their own, so no state passes between them.
 */
#include "CardListReader.h"
#include "CardListReport.h"
#include "CardTable.h"
#include "CardTestSupport.h"
#include "support/PdfText.h"

#include <QPrinter>
#include <QTest>

using namespace quendrix;
using namespace quendrix::test;
using namespace Qt::StringLiterals;

namespace {
// Makes count cards, alternating games quarter hours and internet two hours.
void makeCards(const CardTree& tree, int count)
{
    CardTable table(tree.drive, 0);
    QCOMPARE(table.open(CardDatabase::Which::Cards), QString());
    SystemRandom random;
    for (int i = 0; i < count; ++i) {
        const CardSpec spec = i % 2 ? CardSpec{CardCategory::TwoHours, CardKind::Internet, 0.5}
                                    : CardSpec{CardCategory::QuarterHour, CardKind::Games, 0.5};
        QVERIFY(table.addCard(spec, random).ok());
    }
}
} // namespace

class TestCardList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linesOnPage();
    void hundredCardsInAutoOrderWithFooterOnEveryPage();
    void emptyTablePrintsNothing();
    void missingTableIsAnError();
};

// Qt Test runs this before the other tests and skips them if it fails, so a missing PDF reader
// shows up once, here, and not as a puzzling page mismatch.
void TestCardList::initTestCase()
{
    QCOMPARE(pdfReaderMissing(), QString());
}

void TestCardList::linesOnPage()
{
    // Letter is 279.4 mm high; 10 mm margins leave 259.4 mm.
    QCOMPARE(CardListReport::linesOnPage(0, 259.4), 32); // 259.4 - 3.6 - 4.0 - 6.6 = 245.2
    // The first page gives up 3.6 mm more than the later ones. At 7.6 mm a line, 245.2 mm holds
    // 32.26 lines and 248.8 mm holds 32.74, and both are cut down to 32.
    QCOMPARE(CardListReport::linesOnPage(1, 259.4), 32); // 259.4 - 4.0 - 6.6 = 248.8
    // Room for exactly three lines must count as three despite floating-point rounding, while 0.01
    // mm less gives two, so any rounding allowance has to stay below that.
    QCOMPARE(CardListReport::linesOnPage(0, 3.6 + 4.0 + 6.6 + 7.6 * 3), 3);
    QCOMPARE(CardListReport::linesOnPage(1, 4.0 + 6.6 + 7.6 * 3 - 0.01), 2);
    QPrinter printer(QPrinter::HighResolution);
    CardListReport::setUpPage(&printer);
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::Letter);
    QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    QCOMPARE(printer.copyCount(), 1);
}

void TestCardList::hundredCardsInAutoOrderWithFooterOnEveryPage()
{
    CardTree tree;
    makeCards(tree, 100);
    const CardListReader::Result read = CardListReader::read(tree.drive);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.rows.size(), 100);

    const CardListReport report(read.rows, u"15/01/2026"_s);
    const QString pdf = tree.dir.filePath(u"cards.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    CardListReport::setUpPage(&printer);
    QCOMPARE(report.print(&printer), 4); // 32 + 32 + 32 + 4

    const QStringList pages = pdfPages(pdf);
    QCOMPARE(pages.size(), 4);
    // The same form as cardNumberPattern(), but not tied to the ends of the text, because the
    // number stands inside a longer line. The look-arounds stop it from matching part of a longer
    // run of digits and capitals.
    const QRegularExpression numRe(
        u"(?<![0-9A-Z])([1-9][0-9]*)[A-Z]{2}(?:0|[1-9][0-9]{0,3})[A-Z][4213][GI](?![0-9A-Z])"_s);
    QStringList printed;
    for (int page = 0; page < pages.size(); ++page) {
        const QString& text = pages.at(page);
        QVERIFY2(text.contains(u"Printed 15/01/2026"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Page %1"_s.arg(page + 1)), qPrintable(text));
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            const auto m = numRe.match(line);
            if (!m.hasMatch())
                continue;
            // Added before the row is looked up, so that size() - 1 is the index of the row this
            // line should show.
            printed << m.captured(0);
            // The line carries its sequence number, its labels, kind and minutes.
            const CardListRow& row = read.rows.at(printed.size() - 1);
            // The sequence number must stand alone between spaces: the card number begins with the
            // same digits, so a plain contains() would be met by that alone.
            QVERIFY2(line.contains(QRegularExpression(u"(^|\\s)%1(\\s|$)"_s.arg(row.autoText))),
                     qPrintable(line));
            for (const QString& word : {u"النوع"_s, u"المدة"_s, u"دقيقة"_s, u"الرقم"_s, row.kind})
                QVERIFY2(line.contains(word), qPrintable(line));
            QVERIFY2(line.contains(row.minutes), qPrintable(line));
        }
    }
    QStringList expected;
    for (const CardListRow& r : read.rows)
        expected << r.num;
    // Comparing whole lists catches a card lost, repeated or moved at a page break.
    QCOMPARE(printed, expected);
    // And the sequence numbers rise: the list is in Auto order.
    for (int i = 1; i < read.rows.size(); ++i)
        QVERIFY(read.rows.at(i).autoText.toLongLong() > read.rows.at(i - 1).autoText.toLongLong());
}

void TestCardList::emptyTablePrintsNothing()
{
    CardTree tree;
    const CardListReader::Result read = CardListReader::read(tree.drive);
    QCOMPARE(read.error, QString());
    QVERIFY(read.rows.isEmpty());
    const QString pdf = tree.dir.filePath(u"empty.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Zero pages also means that no file appears, so print() has to find the list empty before it
    // starts painting on the printer.
    QCOMPARE(CardListReport(read.rows, u"x"_s).print(&printer), 0);
    QVERIFY(!QFile::exists(pdf));
}

void TestCardList::missingTableIsAnError()
{
    // A bare folder and not a CardTree, so neither the folders nor the tables exist. The message
    // names the file by its drive C: path, not by its place in the temporary folder.
    QTemporaryDir dir;
    const CardListReader::Result read = CardListReader::read(DrivePaths(dir.path()));
    QVERIFY(read.rows.isEmpty());
    QVERIFY(read.error.startsWith(
        u"Cannot open file \"C:\\Program Files\\Vorlandix\\QuendrixServer\\Data\\Card\\Card.db\""_s));
}

QTEST_MAIN(TestCardList)
#include "TestCardList.moc"
