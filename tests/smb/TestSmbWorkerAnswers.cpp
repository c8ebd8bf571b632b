// What the server makes of the SMB worker's replies, with a stand-in worker
// that sends a fixed reply: only a reply the worker can write counts as done.
#include "SmbFrames.h"
#include "SmbWorkerProcess.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace quendrix;
using Kind = SmbWorkerProcess::Answer::Kind;

// Runs one worker call per data row against a generated shell script that prints canned bytes,
// then checks how the call classifies them. The rows supply the encoded reply and the expected
// kind and error; the test body turns each reply into a script, calls it and compares. The scripts
// share one temporary folder.
class TestSmbWorkerAnswers : public QObject {
    Q_OBJECT
private slots:
    void replyKinds_data();
    void replyKinds();

private:
    QTemporaryDir m_dir;
};

void TestSmbWorkerAnswers::replyKinds_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("error");

    auto reply = [](std::initializer_list<std::string> fields) {
        return QByteArray::fromStdString(smbframes::encode(fields));
    };
    QTest::newRow("done with the file") << reply({"0", "0\r\n1\r\n"}) << int(Kind::Done) << 0;
    QTest::newRow("refused") << reply({"13", ""}) << int(Kind::Done) << 13;
    QTest::newRow("unreachable") << reply({"100000", ""}) << int(Kind::Done) << 100000;
    // From here on the error column is only a filler, since the test compares it for Done answers
    // alone.
    QTest::newRow("empty error") << reply({"", "x"}) << int(Kind::Lost) << 0;
    QTest::newRow("error not a number") << reply({"0x", "x"}) << int(Kind::Lost) << 0;
    QTest::newRow("signed error") << reply({"-1", "x"}) << int(Kind::Lost) << 0;
    // Numerically this is zero, yet it must not pass as the success written "0".
    QTest::newRow("padded error") << reply({"00", "x"}) << int(Kind::Lost) << 0;
    QTest::newRow("one field") << reply({"0"}) << int(Kind::Lost) << 0;
}

void TestSmbWorkerAnswers::replyKinds()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, kind);
    QFETCH(int, error);

    // Sends "ready" and the reply, then waits for its end.
    QByteArray octal;
    // Every byte becomes an octal escape, so a newline turns into \12 and no quote or NUL reaches
    // the script raw. Short escapes stay unambiguous because a backslash or the closing quote
    // follows each.
    for (const char c : QByteArray::fromStdString(smbframes::encode({"0", ""})) + reply)
        octal += '\\' + QByteArray::number(static_cast<unsigned char>(c), 8);
    // The row's tag is the file name, so tags must be unique and free of slashes.
    const QString program = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile script(program);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // After printing, cat takes the shell's place and reads until its input ends, so the script
    // does not exit straight after the reply.
    script.write("#!/bin/sh\nprintf '" + octal + "'\nexec cat >/dev/null\n");
    // Closing flushes the text, and Linux refuses to execute a file still open for writing.
    script.close();
    QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    SmbWorkerProcess worker({program, m_dir.path(), {}, 2000, 300});
    const auto answer = worker.call({smbframes::op::read, "smb://PC1/C/command.inf"},
                                    smbframes::Clock::now() + std::chrono::seconds(10));
    QCOMPARE(int(answer.kind), kind);
    if (answer.kind == Kind::Done) {
        QCOMPARE(answer.error, error);
        // Any row expecting Done with error 0 must carry exactly this payload.
        QCOMPARE(answer.data, error == 0 ? std::string("0\r\n1\r\n") : std::string());
    } else {
        QVERIFY(!answer.detail.isEmpty());
        QCOMPARE(worker.pid(), -1); // a worker that spoke nonsense is not asked again
    }
}

QTEST_GUILESS_MAIN(TestSmbWorkerAnswers)
#include "TestSmbWorkerAnswers.moc"
