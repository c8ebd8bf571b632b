/*
 * Checks that a buffer of text lines splits, edits and writes back its bytes without disturbing
 * what was not edited. The table-driven tests each fill a new buffer, do at most one edit and
 * compare the raw bytes, so line ends are checked along with the text. The last test covers the
 * single-byte code page and bytes that must pass through undecoded.
 */
#include "LineBuffer.h"

#include <QTest>

using quendrix::LineBuffer;

class TestLineBuffer : public QObject {
    Q_OBJECT
private slots:
    void load_data();
    void load();
    void edits_data();
    void edits();
    void arabicRoundTrip();
};

void TestLineBuffer::load_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");
    QTest::addRow("two names, no final break")
        << QByteArray("PC1\r\nPC2") << QByteArray("PC1\r\nPC2") << 2;
    // A final break closes the last line and opens no new one, so the count is 2 with it or
    // without it.
    QTest::addRow("two names, final break")
        << QByteArray("PC1\r\nPC2\r\n") << QByteArray("PC1\r\nPC2\r\n") << 2;
    QTest::addRow("LF only") << QByteArray("a\nb\n") << QByteArray("a\r\nb\r\n") << 2;
    QTest::addRow("lone CR") << QByteArray("a\rb") << QByteArray("a\r\nb") << 2;
    // Only CR followed by LF is one break. Here LF ends the line a, the CR ends an empty line, and
    // b is the third.
    QTest::addRow("LF CR is two breaks") << QByteArray("a\n\rb") << QByteArray("a\r\n\r\nb") << 3;
    QTest::addRow("empty") << QByteArray() << QByteArray() << 0;
    QTest::addRow("only breaks") << QByteArray("\r\n\r\n") << QByteArray("\r\n\r\n") << 2;
    // The explicit length of 5 is needed: without it the QByteArray would end at the NUL and hold
    // only the a.
    QTest::addRow("NUL bytes kept") << QByteArray("a\0b\r\n", 5) << QByteArray("a\0b\r\n", 5) << 1;
}

void TestLineBuffer::load()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    LineBuffer b;
    b.load(file);
    QCOMPARE(b.bytes(), bytes);
    QCOMPARE(b.count(), count);
}

// op: "put:<index>:<text>" or "add:<text>"; expected bytes after the op.
void TestLineBuffer::edits_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QByteArray>("expected");
    // The missing break is put in before the new line, but none after it: the file keeps its way
    // of ending.
    QTest::addRow("add after no final break")
        << QByteArray("PC1\r\nPC2") << "add:PC3" << QByteArray("PC1\r\nPC2\r\nPC3");
    QTest::addRow("add after final break")
        << QByteArray("PC1\r\nPC2\r\n") << "add:PC3" << QByteArray("PC1\r\nPC2\r\nPC3\r\n");
    QTest::addRow("add to empty") << QByteArray() << "add:PC1" << QByteArray("PC1\r\n");
    // One line and a final break leave an empty remainder at index 1, which put may fill. No break
    // is added after it.
    QTest::addRow("put remainder") << QByteArray("0\r\n") << "put:1:5" << QByteArray("0\r\n5");
    QTest::addRow("put beyond remainder")
        << QByteArray("0\r\n") << "put:2:5" << QByteArray("0\r\n");
    // Without a final break there is no remainder: the lines are 0 and 1, so index 2 is ignored.
    QTest::addRow("put beyond last, no break")
        << QByteArray("0\r\n0") << "put:2:5" << QByteArray("0\r\n0");
    QTest::addRow("put into empty") << QByteArray() << "put:0:x" << QByteArray("x");
    QTest::addRow("put middle keeps others")
        << QByteArray("a\r\nbb\r\nc\r\n") << "put:1:X" << QByteArray("a\r\nX\r\nc\r\n");
    QTest::addRow("put empty line")
        << QByteArray("a\r\n\r\nc") << "put:1:b" << QByteArray("a\r\nb\r\nc");
    QTest::addRow("put negative") << QByteArray("a\r\n") << "put:-1:b" << QByteArray("a\r\n");
}

void TestLineBuffer::edits()
{
    QFETCH(QByteArray, start);
    QFETCH(QString, op);
    QFETCH(QByteArray, expected);
    LineBuffer b(start);
    // The colon separates the fields, so a row's text cannot contain one.
    const QStringList parts = op.split(QLatin1Char(':'));
    if (parts[0] == QLatin1String("add"))
        b.add(parts[1]);
    else
        b.put(parts[1].toInt(), parts[2]);
    QCOMPARE(b.bytes(), expected);
}

void TestLineBuffer::arabicRoundTrip()
{
    LineBuffer b;
    b.add(QStringLiteral("ألعاب"));
    b.add(QStringLiteral("أنترنيت"));
    // Five and seven letters, plus two CR LF breaks of two bytes each, make 16.
    QCOMPARE(b.bytes().size(), qsizetype(5 + 7 + 4)); // one byte a letter in the code page
    QCOMPARE(b.line(0), QStringLiteral("ألعاب"));
    QCOMPARE(b.line(1), QStringLiteral("أنترنيت"));
    QCOMPARE(b.line(2), QString());
    // Every byte value survives an untouched line.
    QByteArray all;
    // CR and LF are left out because they would split the line; the other 254 values must form
    // one.
    for (int c = 0; c < 256; ++c)
        if (c != '\r' && c != '\n')
            all.append(char(c));
    LineBuffer raw(all + "\r\n0\r\n");
    raw.put(1, QStringLiteral("1"));
    QCOMPARE(raw.bytes(), all + "\r\n1\r\n");
}

QTEST_GUILESS_MAIN(TestLineBuffer)
#include "TestLineBuffer.moc"
