// What the station makes of its command file, and the count its time window shows.
#include "CommandState.h"
#include "TimeLeft.h"

#include <QtTest>

using namespace quendrix;
using namespace quendrix::station;

// Runs rows of plain values through the station's reading of its command file, the text and pacing
// of its count, and the choice of a notice as the count falls. Qt Test calls a function ending in
// _data first, then the one it is named after once for each row, so the columns fetched must match
// those declared in name and type. Clock times are numbers inside the rows, so no test waits for
// real time.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
// Stands for a successful read. The text ends at its first zero byte, like any C string, so a row
// cannot carry one.
IoResult file(const char* bytes)
{
    return IoResult::success(QByteArray(bytes));
}
} // namespace

class TestStationLogic : public QObject {
    Q_OBJECT
private slots:
    void commandFile_data();
    void commandFile();
    void timeText_data();
    void timeText();
    void timeLeft_data();
    void timeLeft();
    void notices_data();
    void notices();
};

void TestStationLogic::commandFile_data()
{
    QTest::addColumn<IoResult>("input");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("seconds"); // the time lines, whatever line 5 says; -1: unknown
    QTest::addColumn<QString>("orders");
    QTest::addColumn<QString>("why");

    const QString none;
    QTest::newRow("fresh file") << file("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n") << false << 0
                                << none << "line 5 is \"0\"";
    // 14 * 60 + 59 = 899.
    QTest::newRow("open 14:59") << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n14\r\n") << true << 899
                                << none << "";
    QTest::newRow("open, last second")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n") << true << 0 << none << "";
    // The flag alone opens the station; "--" makes the time unknown, which is neither zero nor
    // closed.
    QTest::newRow("open before the first tick, time ended before")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n--\r\n--\r\n") << true << -1 << none << "";
    QTest::newRow("end of time") << file("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n") << false
                                 << -1 << none << "line 5 is \"0\"";
    QTest::newRow("LF only") << file("0\n0\n1\n0\n0\n1\n5\n2\n") << true << 125 << "shut-down"
                             << "";
    // The last line counts without a break after it: 10 * 60 + 9 = 609.
    QTest::newRow("no final break")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n9\r\n10") << true << 609 << none << "";
    QTest::newRow("lines 8 and after ignored")
        << file("0\r\n\r\n0\r\n0\r\n\xc7\r\n1\r\n1\r\n1\r\nx\r\ny\r\n") << true << 61 << none << "";
    QTest::newRow("six lines: no minutes")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n") << true << -1 << none << "";
    QTest::newRow("five lines: no flag")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n") << false << -1 << none << "command file has no line 5";
    QTest::newRow("empty file") << file("") << false << -1 << none << "command file has no line 5";
    QTest::newRow("flag neither 0 nor 1")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n2\r\n59\r\n14\r\n") << false << 899 << none
        << "line 5 is \"2\", neither \"0\" nor \"1\"";
    // The flag is compared untrimmed, so "1 " keeps the station closed, while the time is still
    // read as 899 seconds.
    QTest::newRow("flag with a blank")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1 \r\n59\r\n14\r\n") << false << 899 << none
        << "line 5 is \"1 \", neither \"0\" nor \"1\"";
    QTest::newRow("garbage seconds")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\nab\r\n14\r\n") << true << -1 << none << "";
    QTest::newRow("negative minutes")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n5\r\n-3\r\n") << true << -1 << none << "";
    // 60 seconds are not carried over to make 4:00; the whole time becomes unknown.
    QTest::newRow("seconds past 59")
        << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n60\r\n3\r\n") << true << -1 << none << "";
    QTest::newRow("leading zero") << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n05\r\n3\r\n") << true << -1
                                  << none << "";
    QTest::newRow("largest block") << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n32766\r\n") << true
                                   << 32766 * 60 + 59 << none << "";
    // The number does not fit a 32-bit int. It must come out as unknown, not as a wrapped count.
    QTest::newRow("huge minutes") << file("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n5\r\n99999999999\r\n")
                                  << true << -1 << none << "";
    QTest::newRow("all three orders, during a block")
        << file("1\r\n0\r\n1\r\n1\r\n0\r\n1\r\n30\r\n2\r\n") << true << 150
        << "close shut-down log-off"
        << "";
    QTest::newRow("orders are whole lines") << file("11\r\n0\r\n1x\r\n 1\r\n0\r\n0\r\n0\r\n0\r\n")
                                            << false << 0 << none << "line 5 is \"0\"";
    QTest::newRow("order in a file cut short")
        << file("0\r\n0\r\n0\r\n1") << false << -1 << "log-off"
        << "command file has no line 5";
    // A failed read gives closed, unknown time and no orders, and its error text is carried into
    // the reason.
    QTest::newRow("missing file")
        << IoResult::failure(QStringLiteral("Cannot open file \"x\". No such file")) << false << -1
        << none << "command file unreadable: Cannot open file \"x\". No such file";
}

void TestStationLogic::commandFile()
{
    QFETCH(IoResult, input);
    QFETCH(bool, open);
    QFETCH(int, seconds);
    QFETCH(QString, orders);
    QFETCH(QString, why);
    const CommandState state = readCommandState(input);
    QCOMPARE(state.open, open);
    // A negative number in a row means no value; 0 is a real time, the last second of a block.
    QCOMPARE(state.secondsLeft, seconds < 0 ? std::nullopt : std::optional<int>(seconds));
    // The words are joined in the fixed order close, shut-down, log-off, so a row must list its
    // orders that way.
    QStringList given;
    if (state.close)
        given << QStringLiteral("close");
    if (state.shutDown)
        given << QStringLiteral("shut-down");
    if (state.logOff)
        given << QStringLiteral("log-off");
    QCOMPARE(given.join(u' '), orders);
    QCOMPARE(state.hasOrder(), !orders.isEmpty());
    QCOMPARE(state.why, why);
}

void TestStationLogic::timeText_data()
{
    QTest::addColumn<std::optional<int>>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << std::optional<int>() << "--:--";
    QTest::newRow("zero") << std::optional<int>(0) << "00:00";
    // 849 = 14 * 60 + 9. Both parts are padded to two digits, and the next row shows that minutes
    // are not folded into hours.
    QTest::newRow("14:09") << std::optional<int>(849) << "14:09";
    QTest::newRow("over 99 minutes") << std::optional<int>(32766 * 60 + 59) << "32766:59";
}

void TestStationLogic::timeText()
{
    QFETCH(std::optional<int>, seconds);
    QFETCH(QString, text);
    QCOMPARE(station::timeText(seconds), text);
}

// Steps: "w<ms>=<seconds>" the server's value seen at ms ("w<ms>=-" unknown),
// "a<ms>" the window's timer at ms. Expected: what is shown after each step.
void TestStationLogic::timeLeft_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("writes a second apart: each shown as it comes")
        << "w0=600 w1000=599 w2001=598 w3000=597"
        << "600 599 598 597";
    QTest::newRow("a server that stops is never overtaken") << "w0=600 a1000 a5000 a60000"
                                                            << "600 600 600 600";
    // At 2100 the server is two seconds below the 599 shown, so only 598 appears. 400 ms later it
    // is too soon for the next step; at 3000, 900 ms after the last one, 597 follows. At 9000 it
    // stays there, as the server wrote nothing lower.
    QTest::newRow("two writes seen at once: the second a step later")
        << "w0=600 w1000=599 w2100=597 a2500 a3000 a9000"
        << "600 599 598 598 597 597";
    // Pins the shortest step: 899 ms after the last change 600 still stands, at 900 ms it gives
    // way to 599.
    QTest::newRow("a write just early waits for the step") << "w0=600 w700=599 a899 a900"
                                                           << "600 600 600 599";
    // A drop of 200 seconds is not walked down one by one, which would leave the window wrong for
    // minutes.
    QTest::newRow("far below: taken at once") << "w0=600 w1000=400"
                                              << "600 400";
    QTest::newRow("a new, longer block: taken at once") << "w0=30 w500=3600"
                                                        << "30 3600";
    QTest::newRow("unknown, then known") << "w0=- w300=59 w1300=58"
                                         << "- 59 58";
    QTest::newRow("known, then unknown") << "w0=120 w1000=-"
                                         << "120 -";
}

void TestStationLogic::timeLeft()
{
    QFETCH(QString, steps);
    QFETCH(QString, shown);
    TimeLeft time;
    QStringList seen;
    for (const QString& step : steps.split(u' ')) {
        // Takes the digits between the letter and "="; a timer step has no "=", so section()
        // returns all of them.
        const qint64 at = step.mid(1).section(u'=', 0, 0).toLongLong();
        if (step.startsWith(u'w')) {
            const QString value = step.section(u'=', 1);
            time.serverWrote(value == u'-' ? std::nullopt : std::optional<int>(value.toInt()), at);
        } else {
            time.advance(at);
        }
        // One entry for each step, so a row needs as many expected values as steps.
        seen << (time.shown() ? QString::number(*time.shown()) : QStringLiteral("-"));
    }
    QCOMPARE(seen.join(u' '), shown);
}

// A notice is due when the count passes from above a mark to the mark or below it. So 301 to 300
// gives 5, but 300 to 299 gives nothing, since the mark was already reached.
void TestStationLogic::notices_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("after"); // -1: unknown
    QTest::addColumn<int>("minutes");
    QTest::newRow("5:01 to 5:00") << 301 << 300 << 5;
    QTest::newRow("5:00 to 4:59") << 300 << 299 << 0;
    QTest::newRow("jump over five minutes") << 400 << 200 << 5;
    QTest::newRow("1:01 to 1:00") << 61 << 60 << 1;
    // Both marks are passed in one jump; only the lower one, the more urgent, is given.
    QTest::newRow("jump over both") << 400 << 30 << 1;
    QTest::newRow("counting up (a new block)") << 59 << 3600 << 0;
    // Without an earlier value nothing was crossed, so a window that starts at 200 seconds gives
    // no late five-minute notice.
    QTest::newRow("first value, already below") << -1 << 200 << 0;
    QTest::newRow("time ends") << 30 << -1 << 0;
}

void TestStationLogic::notices()
{
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(int, minutes);
    auto value = [](int v) { return v < 0 ? std::nullopt : std::optional<int>(v); };
    QCOMPARE(noticeMinutes(value(before), value(after)), minutes);
}

// No application object is made: none of these checks needs an event loop or a display.
QTEST_APPLESS_MAIN(TestStationLogic)
#include "TestStationLogic.moc"
