/*
 * Checks the text format of a card request and of its answer on small files held as bytes. A
 * request has to come back from parsing and encoding as the very same bytes, while a malformed one
 * is refused whole. An answer goes the other way: it is turned into line puts, applied over an
 * existing file, compared byte for byte and then parsed back. Each test slot takes its rows from
 * the slot of the same name ending in _data.
 */
#include "CardRequest.h"
#include "InPlaceLines.h"

#include <QTest>

using namespace quendrix;

// The two files of a card typed at a station: what each side accepts from
// the other, and the answer as the counter puts it into the service's file.
class TestCardRequest : public QObject {
    Q_OBJECT
private slots:
    void requests_data();
    void requests();
    void answers_data();
    void answers();
};

void TestCardRequest::requests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("number");  // null: refused
    QTest::addColumn<QString>("opening"); // an end of the block that request opened
    const QString none;
    QTest::newRow("a request") << QByteArray("5f0c\r\ncard 17AB1234C2G\r\n")
                               << QStringLiteral("17AB1234C2G") << none;
    // The four bytes are the UTF-8 form of two Arabic-Indic digits: the parser decodes them but
    // does not judge whether they make a card number.
    QTest::newRow("any text is handed on")
        << QByteArray("1\r\ncard \xd9\xa1\xd9\xa2\r\n") << QStringLiteral("١٢") << none;
    // The number has to be non-null here, since a null one in this column means refusal. The id
    // after the verb comes back as the opening.
    QTest::newRow("the customer's log-off")
        << QByteArray("77\r\nended 5f0c\r\n") << QStringLiteral("") << QStringLiteral("5f0c");
    QTest::newRow("an end without an opening id")
        << QByteArray("77\r\nended \r\n") << QString() << none;
    QTest::newRow("an end naming no id")
        << QByteArray("77\r\nended 17AB1234C2G\r\n") << QString() << none;
    QTest::newRow("no final break") << QByteArray("5f0c\r\ncard 17AB1234C2G") << QString() << none;
    QTest::newRow("bare LF") << QByteArray("5f0c\ncard 17AB1234C2G\r\n") << QString() << none;
    QTest::newRow("a third line") << QByteArray("5f0c\r\ncard 1\r\ncard 2\r\n") << QString()
                                  << none;
    QTest::newRow("upper-case id") << QByteArray("5F0C\r\ncard 1\r\n") << QString() << none;
    // The letter a is allowed in an id, as ab12 shows below, so only the length of 33 can get this
    // one refused.
    QTest::newRow("id too long") << QByteArray(33, 'a') + "\r\ncard 1\r\n" << QString() << none;
    QTest::newRow("other verb") << QByteArray("5f0c\r\nend 1\r\n") << QString() << none;
    // The digits alone fill maxFileBytes, so the id line, the verb and the last break take the
    // file over the limit.
    QTest::newRow("too long") << QByteArray("5f0c\r\ncard ") + QByteArray(card::maxFileBytes, '1') +
                                     "\r\n"
                              << QString() << none;
    QTest::newRow("empty") << QByteArray() << QString() << none;
}

void TestCardRequest::requests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, number);
    QFETCH(QString, opening);
    const auto r = card::parseRequest(bytes);
    QCOMPARE(r.has_value(), !number.isNull());
    if (!r)
        return;
    QCOMPARE(r->number, number);
    QCOMPARE(r->opening, opening);
    // What the service writes reads back the same.
    QCOMPARE(card::encode(*r), bytes);
}

void TestCardRequest::answers_data()
{
    QTest::addColumn<int>("verdict");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("file"); // the service's file after the counter's lines
    using V = card::Verdict;
    QTest::newRow("opened") << int(V::Opened) << 30 << QByteArray("ab12\r\nopened 30\r\n");
    QTest::newRow("wait") << int(V::Wait) << 60 << QByteArray("ab12\r\nwait 60\r\n");
    QTest::newRow("in use") << int(V::InUse) << 0 << QByteArray("ab12\r\nin-use 0\r\n");
    QTest::newRow("ended") << int(V::Ended) << 12 << QByteArray("ab12\r\nended 12\r\n");
}

void TestCardRequest::answers()
{
    QFETCH(int, verdict);
    QFETCH(int, value);
    QFETCH(QByteArray, file);
    const card::Answer a{QStringLiteral("ab12"), card::Verdict(verdict), value};
    // Put into the file as the service made it, and over an earlier, longer answer.
    for (const QByteArray& before :
         {card::emptyAnswer, QByteArray("0123456789abcdef\r\nopened 120\r\n")}) {
        inplace::Puts puts;
        for (const LinePut& p : card::answerLines(a))
            puts.push_back({p.index, p.text.toStdString()});
        // The second starting file has an id of 16 characters against 4 and a longer second line,
        // so bytes left over from it would show in this comparison.
        const std::string after = inplace::applyPuts(before.toStdString(), puts);
        QCOMPARE(QByteArray::fromStdString(after), file);
    }
    const auto back = card::parseAnswer(file);
    QVERIFY(back);
    QCOMPARE(back->id, a.id);
    QCOMPARE(int(back->verdict), verdict);
    QCOMPARE(back->value, value);
    // Damaged answers are not taken.
    for (const QByteArray& bad :
         {file.chopped(2), file + "x\r\n", QByteArray(file).replace(' ', '\t'),
          QByteArray(file).replace("ab12", "AB12")})
        QVERIFY(!card::parseAnswer(bad));
}

QTEST_GUILESS_MAIN(TestCardRequest)
#include "TestCardRequest.moc"
