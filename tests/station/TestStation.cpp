// The station's side of its command file, on a real folder, with a double
// standing in for logind.
#include "RecordingSession.h"
#include "Station.h"
#include "StationTexts.h"
#include "support/FileSizeLimit.h"
#include "support/TestFiles.h"

#include <QtTest>

using namespace quendrix;
using namespace quendrix::station;
using quendrix::test::readFile;
using quendrix::test::RecordingSession;
using quendrix::test::writeFile;

// Runs a Station on a real command file in a temporary folder and checks the orders it carries
// out, the lock and time it reports, and the marker it keeps beside the file. A test writes the
// file's bytes, has the station read them with start() or check(), then compares the recorded
// session calls, the signals and the bytes left on disk. The tests call check() themselves, so
// each reading comes at a known moment. The session double is given the file's path too, and its
// records include the order lines as they stood at the call: "000" means they were cleared first.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {
QStringList strings(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* t : texts)
        out << QString::fromUtf8(t);
    return out;
}

} // namespace

class TestStation : public QObject {
    Q_OBJECT
private slots:
    void init();
    void ordersAreClearedBeforeTheyAreCarriedOut_data();
    void ordersAreClearedBeforeTheyAreCarriedOut();
    void anOrderWaitsUntilItsLineIsCleared();
    void clearingKeepsTheServersWriteOnItsWay();
    void lockAndTimeFollowTheFile();
    void markerKeptUntilACleanClose();

private:
    // Uses the same DrivePaths root as the stations under test, so test and station work on one
    // file. Needs the folder that init() makes.
    QString commandFile() const
    {
        return DrivePaths(m_dir->path())
            .toLocal(
                QStringLiteral("C:\\Program Files\\Vorlandix\\QuendrixNet\\command\\command.inf"));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestStation::init()
{
    // QtTest calls init() before each data row too. Assigning the new folder removes the old one
    // with its contents, so no order or marker carries over to the next row.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestStation::ordersAreClearedBeforeTheyAreCarriedOut_data()
{
    QTest::addColumn<QByteArray>("before");
    // Calls the double refuses. A refused call is still recorded, so it appears in the "calls"
    // column as well.
    QTest::addColumn<QStringList>("failing");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QByteArray>("after");

    const QStringList none;
    // Lines 5 to 7 mid-block, and what the station keeps in lines 1 and 4.
    QTest::newRow("shut down") << QByteArray("0\r\nkeep\r\n1\r\n0\r\n\xc7\r\n1\r\n30\r\n2\r\n")
                               << none << strings({"power-off with orders 000"}) << false << none
                               << QByteArray("0\r\nkeep\r\n0\r\n0\r\n\xc7\r\n1\r\n30\r\n2\r\n");
    QTest::newRow("log off") << QByteArray("0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n--\r\n--\r\n") << none
                             << strings({"log-off with orders 000"}) << false << none
                             << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
    QTest::newRow("close") << QByteArray("1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n5\r\n0\r\n") << none << none
                           << true << none
                           << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n5\r\n0\r\n");
    // Only the power-off goes out, yet all three flags are cleared. One left at 1 would be taken
    // as a new order at the next reading.
    QTest::newRow("all three: shutting down is enough")
        << QByteArray("1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n") << none
        << strings({"power-off with orders 000"}) << false << none
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("power-off refused: the log-off still goes")
        << QByteArray("0\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n") << strings({"power-off"})
        << strings({"power-off with orders 000", "log-off with orders 000"}) << false
        << QStringList{texts::powerOffFailed}
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    QTest::newRow("both refused: the close still goes")
        << QByteArray("1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n")
        << strings({"power-off", "log-off"})
        << strings({"power-off with orders 000", "log-off with orders 000"}) << true
        << QStringList{texts::powerOffFailed, texts::logOffFailed}
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n");
    // Only the order's own byte is written: the breaks stay as they were.
    QTest::newRow("LF-only file keeps its breaks")
        << QByteArray("0\n0\n1\n0\n0\n1\n7\n3\n") << none << strings({"power-off with orders 000"})
        << false << none << QByteArray("0\n0\n0\n0\n0\n1\n7\n3\n");
    // Three lines of three bytes put the log-off flag at offset 9, the file's last byte. It is
    // cleared there, and the file is not filled up to eight lines.
    QTest::newRow("order in a short file")
        << QByteArray("0\r\n0\r\n0\r\n1") << none << strings({"log-off with orders 000"}) << false
        << none << QByteArray("0\r\n0\r\n0\r\n0");
}

void TestStation::ordersAreClearedBeforeTheyAreCarriedOut()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, failing);
    QFETCH(QStringList, calls);
    QFETCH(bool, closes);
    QFETCH(QStringList, shown);
    QFETCH(QByteArray, after);

    writeFile(commandFile(), before);
    RecordingSession session(commandFile());
    session.failing = failing;
    Station station(DrivePaths(m_dir->path()), session);
    // The spies must be in place before start(), which already reads the file and acts on it. The
    // results are compared straight after it, with no event loop in between.
    QSignalSpy closing(&station, &Station::closeRequested);
    QSignalSpy failed(&station, &Station::failed);
    station.start();
    QCOMPARE(session.calls, calls);
    QCOMPARE(closing.size(), closes ? 1 : 0);
    QStringList shownTexts;
    for (const auto& args : failed)
        shownTexts << args.at(0).toString();
    QCOMPARE(shownTexts, shown);
    QCOMPARE(readFile(commandFile()), after);

    // Read again (the poll): nothing is carried out twice.
    station.check();
    QCOMPARE(session.calls, calls);
    QCOMPARE(closing.size(), closes ? 1 : 0);
}

void TestStation::anOrderWaitsUntilItsLineIsCleared()
{
    const QByteArray order("0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n59\r\n9\r\n");
    // Written before the limit below is set, which would refuse this write too. The order flag
    // sits at offset 6, after two lines of three bytes, so a limit of 4 stops the clear.
    writeFile(commandFile(), order);
    RecordingSession session(commandFile());
    Station station(DrivePaths(m_dir->path()), session);
    QSignalSpy failed(&station, &Station::failed);
    {
        // The cleared line's byte cannot be written: a file size limit below
        // its offset refuses the write, as a failing disk would.
        test::FileSizeLimit diskFull(4);
        // Without the limit in force the clear would succeed and the test would not reach the
        // failure it is about.
        QVERIFY(diskFull.active());
        station.start();
        station.check();
    }
    // An order carried out while its flag still stands would be carried out again at every later
    // reading.
    QCOMPARE(session.calls, QStringList());
    QCOMPARE(readFile(commandFile()), order);
    QCOMPARE(failed.size(), 1); // told once, not at every poll
    QCOMPARE(failed.first().at(0).toString(), texts::orderNotCleared);
    QVERIFY(!station.locked()); // the lock still follows line 5

    // The order was held back, not dropped: its flag is still 1 in the file, so this reading
    // clears it and then powers off.
    station.check(); // room again
    QCOMPARE(session.calls, strings({"power-off with orders 000"}));
    QCOMPARE(readFile(commandFile()), QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n9\r\n"));
}

void TestStation::clearingKeepsTheServersWriteOnItsWay()
{
    // The server holds the file open and writes line 5 in place; its end of
    // time lands after the station cleared an order. A clear that replaced
    // the file would leave that write in a file no longer there: the station
    // open with no time paid.
    writeFile(commandFile(), "0\r\n0\r\n1\r\n0\r\n0\r\n1\r\n59\r\n9\r\n");
    // Opened before the station starts, so this handle belongs to the file as it was before the
    // clear.
    QFile server(commandFile());
    QVERIFY(server.open(QIODevice::ReadWrite));
    RecordingSession session(commandFile());
    Station station(DrivePaths(m_dir->path()), session);
    station.start();
    QCOMPARE(session.calls, strings({"power-off with orders 000"}));
    QVERIFY(server.seek(15) && server.write("0") == 1 && server.flush());
    QCOMPARE(readFile(commandFile()), QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n59\r\n9\r\n"));
}

void TestStation::lockAndTimeFollowTheFile()
{
    RecordingSession session(commandFile());
    Station station(DrivePaths(m_dir->path()), session);
    QSignalSpy locks(&station, &Station::lockChanged);
    QSignalSpy times(&station, &Station::timeChanged);
    QStringList seen;
    // One reading per step, then the state it led to; "-" stands for no time known.
    auto step = [&](const QString& what) {
        station.check();
        seen << QStringLiteral("%1: %2 %3")
                    .arg(what, station.locked() ? QStringLiteral("locked") : QStringLiteral("open"),
                         station.secondsLeft() ? QString::number(*station.secondsLeft())
                                               : QStringLiteral("-"));
    };
    auto write = [&](const char* bytes) { writeFile(commandFile(), QByteArray(bytes)); };

    step(QStringLiteral("no file"));
    write("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n58\r\n0\r\n"); // after a time stop at 0:58
    step(QStringLiteral("closed"));
    // The same 58 and 0 as while closed, now with the flag at 1. They are left over, so the
    // station opens without showing 58 seconds.
    write("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n58\r\n0\r\n");
    step(QStringLiteral("opened, time left over"));
    // Seconds come before minutes: 14 * 60 + 59 = 899.
    write("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n14\r\n");
    step(QStringLiteral("first tick"));
    QVERIFY(QFile::remove(commandFile()));
    step(QStringLiteral("deleted"));
    // After a missing file the values count at once, with no further tick: 14 * 60 + 57 = 897.
    write("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n57\r\n14\r\n");
    step(QStringLiteral("back mid-block"));
    QVERIFY(QFile::remove(commandFile()));
    // A folder in the file's place cannot be read as a file even by root, whom file permissions
    // would not stop.
    QVERIFY(QDir().mkdir(commandFile())); // unreadable as a file
    step(QStringLiteral("unreadable"));
    QVERIFY(QDir().rmdir(commandFile()));
    // A flag that is neither 0 nor 1 locks, and the readable 57 and 14 after it give no time.
    write("0\r\n0\r\n0\r\n0\r\n0\r\nx\r\n57\r\n14\r\n");
    step(QStringLiteral("bad flag"));
    write("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
    step(QStringLiteral("end of time"));

    QCOMPARE(seen, strings({
                       "no file: locked -",
                       "closed: locked -",
                       "opened, time left over: open -",
                       "first tick: open 899",
                       "deleted: locked -",
                       "back mid-block: open 897",
                       "unreadable: locked -",
                       "bad flag: locked -",
                       "end of time: locked -",
                   }));
    QList<bool> lockSignals;
    for (const auto& args : locks)
        lockSignals << args.at(0).toBool();
    // The first reading is reported even though it is "locked"; after that only changes are. Nine
    // steps give five signals: no file, opened, deleted, back, unreadable.
    QCOMPARE(lockSignals, (QList<bool>{true, false, true, false, true}));
    QCOMPARE(times.size(), 5); // -, 899, -, 897, -: none for the same value again
    // With no order to clear, the station leaves the file as it was last written.
    QCOMPARE(readFile(commandFile()), QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n"));
}

void TestStation::markerKeptUntilACleanClose()
{
    writeFile(commandFile(), QByteArray("0\r\n").repeated(8));
    const QString marker = QFileInfo(commandFile()).path() + QStringLiteral("/conect.inf");
    RecordingSession session(commandFile());
    Station station(DrivePaths(m_dir->path()), session);
    station.start();
    QCOMPARE(readFile(marker), QByteArray("1\r\n"));
    // With the marker gone while the station runs, the next check() has to make it again; only
    // finish() takes it away for good.
    QVERIFY(QFile::remove(marker));
    station.check();
    QCOMPARE(readFile(marker), QByteArray("1\r\n"));
    station.finish();
    QVERIFY(!QFile::exists(marker));
    station.check(); // a last event after the close puts nothing back
    QVERIFY(!QFile::exists(marker));
    QCOMPARE(readFile(commandFile()), QByteArray("0\r\n").repeated(8));
}

QTEST_GUILESS_MAIN(TestStation)
#include "TestStation.moc"
