/*
 * Pins down the exact bytes of the command file, which has eight lines counted from 0, each ended
 * by CR LF. Each row takes the line puts that one command function returns, applies them to a
 * fresh file through LineBuffer and compares the whole result, so a put on a wrong line shows as
 * well as a wrong text.
 */
#include "CommandProtocol.h"
#include "LineBuffer.h"

#include <QTest>

using namespace quendrix;

Q_DECLARE_METATYPE(QList<LinePut>)

// Stations and stored files hold these bytes: every row is a file as the
// set-up tool and the server wrote it before the protocol had one home.
class TestCommandProtocol : public QObject {
    Q_OBJECT
private slots:
    void freshFileIsEightZeroLines();
    void updatesOnAFreshFile_data();
    void updatesOnAFreshFile();
};

void TestCommandProtocol::freshFileIsEightZeroLines()
{
    QCOMPARE(command::freshFile(), QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n"));
}

void TestCommandProtocol::updatesOnAFreshFile_data()
{
    QTest::addColumn<QList<LinePut>>("puts");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("open") << command::openStation()
                          << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n");
    QTest::addRow("open, then close") << command::openStation() + command::closeStation()
                                      << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::addRow("close order") << command::order(command::closeLine)
                                 << QByteArray("1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::addRow("shut-down order") << command::order(command::shutDownLine)
                                     << QByteArray("0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::addRow("log-off order") << command::order(command::logOffLine)
                                   << QByteArray("0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::addRow("tick") << command::tick(QStringLiteral("59"), QStringLiteral("119"))
                          << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n59\r\n119\r\n");
    // Replaces the same two lines that a tick fills, 6 and 7, and puts no other.
    QTest::addRow("time used up") << command::timeUsedUp()
                                  << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
}

// As CommandFile::run applies them: the file loaded whole, the lines put in order.
void TestCommandProtocol::updatesOnAFreshFile()
{
    QFETCH(QList<LinePut>, puts);
    QFETCH(QByteArray, expected);
    LineBuffer buffer(command::freshFile());
    for (const LinePut& put : puts)
        buffer.put(put.index, put.text);
    QCOMPARE(buffer.bytes(), expected);
}

QTEST_GUILESS_MAIN(TestCommandProtocol)
#include "TestCommandProtocol.moc"
