#include "InPlaceLines.h"
#include "LineBuffer.h"

#include <QTest>

using namespace quendrix;

Q_DECLARE_METATYPE(inplace::Puts)

// The in-place update against LineBuffer, the line rules every reader of
// these files uses: the same lines come out, and no byte before the first
// changed line, nor any line that was not put, is written differently.
class TestInPlaceLines : public QObject {
    Q_OBJECT
private slots:
    void sameLinesAsTheLineBuffer_data();
    void sameLinesAsTheLineBuffer();
};

void TestInPlaceLines::sameLinesAsTheLineBuffer_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<inplace::Puts>("puts");

    const inplace::Puts tick{{6, "59"}, {7, "14"}};
    const inplace::Puts open{{5, "1"}};
    const inplace::Puts ended{{5, "0"}, {6, "--"}, {7, "--"}};
    const QByteArray eight = QByteArray("0\r\n").repeated(8);
    const QByteArray kept = "\xC7\xE1\xDA\x81 \t";

    QTest::newRow("eight lines, a tick") << eight << tick;
    QTest::newRow("eight lines, the end of a block") << eight << ended;
    QTest::newRow("an order before the open flag") << eight << inplace::Puts{{3, "1"}, {5, "1"}};
    QTest::newRow("the same text again") << eight << inplace::Puts{{6, "0"}};
    QTest::newRow("only lines out of reach: nothing to write")
        << QByteArray("0\r\n0") << inplace::Puts{{5, "1"}};
    QTest::newRow("LF breaks") << QByteArray("0\n").repeated(8) << open;
    QTest::newRow("lone CR breaks and a CR LF") << QByteArray("1\r0\r1\r\n0\r0\r0\r7\r5\r") << tick;
    QTest::newRow("no break after the last line") << QByteArray("0\r\n").repeated(7) + "33" << tick;
    QTest::newRow("six lines: the seventh is added, the eighth cannot be")
        << QByteArray("0\r\n").repeated(6) << tick;
    QTest::newRow("five lines without a last break: nothing added")
        << QByteArray("0\r\n").repeated(4) + "0" << open;
    QTest::newRow("empty file: line 0 is added") << QByteArray() << inplace::Puts{{0, "1"}};
    QTest::newRow("bytes of no text encoding before and after")
        << QByteArray("1\r\n" + kept + "\r\n1\r\n0\r\n" + kept + "\r\n1\r\n5\r\n60\r\n" + kept)
        << tick;
    QTest::newRow("a shorter line pulls the rest forward")
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n10\r\n120\r\n") << inplace::Puts{{6, "9"}};
    QTest::newRow("a line out of reach and a negative one")
        << eight << inplace::Puts{{-1, "x"}, {12, "x"}, {6, "3"}};
}

void TestInPlaceLines::sameLinesAsTheLineBuffer()
{
    QFETCH(QByteArray, file);
    QFETCH(inplace::Puts, puts);

    LineBuffer expected(file);
    int firstPut = std::numeric_limits<int>::max();
    for (const inplace::Put& put : puts) {
        expected.put(put.index, LineBuffer::decode(QByteArray::fromStdString(put.bytes)));
        if (put.index >= 0)
            firstPut = std::min(firstPut, put.index);
    }
    const inplace::Edit edit = inplace::editOf(file.toStdString(), puts);
    const QByteArray after = QByteArray::fromStdString(edit.head + edit.tail);

    // The same lines as the whole-file rules give.
    QCOMPARE(LineBuffer(after).bytes(), expected.bytes());
    // What is kept is the file's own beginning, up to the first line put:
    // every line before it, with its break, and nothing of it.
    QVERIFY(file.startsWith(QByteArray::fromStdString(edit.head)));
    QCOMPARE(edit.oldSize, std::size_t(file.size()));
    const std::vector<inplace::Span> spans = inplace::lineSpans(file.toStdString());
    const std::size_t firstStart = std::size_t(firstPut) < spans.size()
                                       ? spans[std::size_t(firstPut)].start
                                       : std::size_t(file.size());
    QCOMPARE(edit.head.size(), firstStart);
    // Something is written whenever a put reaches a line, even with the text it has.
    QCOMPARE(edit.changes(), after != file || std::size_t(firstPut) < spans.size());
    // The lines that were not put keep their bytes, wherever they now stand.
    const std::vector<inplace::Span> now = inplace::lineSpans(after.toStdString());
    for (std::size_t i = 0; i < spans.size() && i < now.size(); ++i) {
        const bool wasPut = std::any_of(puts.begin(), puts.end(),
                                        [i](const inplace::Put& p) { return p.index == int(i); });
        if (!wasPut)
            QCOMPARE(after.mid(qsizetype(now[i].start), qsizetype(now[i].length)),
                     file.mid(qsizetype(spans[i].start), qsizetype(spans[i].length)));
    }
}

QTEST_MAIN(TestInPlaceLines)
#include "TestInPlaceLines.moc"
