/*
 * Checks how small line updates reach a station's command.inf, using real files in a temporary
 * folder that LocalShare serves in place of the network. A typical test writes a starting file,
 * sends updates through a StationPool, waits for the answers and then compares what is on disk;
 * where no queue is wanted, CommandFile::run is called directly. Wrapping shares can sit between
 * the pool and LocalShare to record paths or hold a call back, which lets a test act at a known
 * moment. Every run builds its own folder and share, so no row depends on another.
 */
#include "CommandFile.h"
#include "LineBuffer.h"
#include "Share.h"
#include "StationPool.h"
#include "support/BlockingShare.h"
#include "support/FileSizeLimit.h"
#include "support/HeldShare.h"
#include "support/QueuedUpdate.h"
#include "support/RecordingShare.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTest>
#include <mutex>
#include <optional>

using namespace quendrix;
using test::readFile;
using test::writeFile;

// QFETCH and addColumn carry these lists as Qt metatypes, so each list type has to be declared.
// The macro specialises a Qt template and must therefore stand at global scope, ahead of the first
// use.
Q_DECLARE_METATYPE(QList<QList<LinePut>>)
Q_DECLARE_METATYPE(QList<LinePut>)

namespace {
const QString kCommandTail = QStringLiteral("/C/Program Files/Vorlandix/QuendrixNet/command");

// Computer name and share name become plain folders: PC3 lies under root/PC3/C/, which the
// expected messages show as \\PC3\C\. The path is only put together here; the folder is not
// created.
QString commandFolder(const QTemporaryDir& root, const QString& station)
{
    return root.path() + QLatin1Char('/') + station + kCommandTail;
}

// Runs one update through the station's queue and waits for its answer.
IoResult updateAndWait(StationPool& pool, const QString& station, const QList<LinePut>& puts)
{
    std::optional<IoResult> answer;
    test::queueUpdate(pool, station, puts, [&](const IoResult& r) { answer = r; });
    // qWaitFor processes events while it waits, so an answer delivered through this thread's event
    // loop can arrive. Ten seconds of silence become an ordinary failure, so callers get one kind
    // of result and can print its error.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 10000))
        return IoResult::failure(QStringLiteral("no answer"));
    return *answer;
}

// Gives the nested braces a fixed type. Indexes count from 0, so puts({{5, "1"}}) is a single put
// on the sixth line.
QList<LinePut> puts(std::initializer_list<LinePut> list)
{
    return QList<LinePut>(list);
}
} // namespace

// QTest calls the private slots in the order they are declared, and runs a slot once for each row
// set up by the slot of the same name plus _data. The last one has no such partner and runs once.
class TestCommandFile : public QObject {
    Q_OBJECT
private slots:
    void updatesFollowTheLineRules_data();
    void updatesFollowTheLineRules();
    void missingFileIsNotCreated_data();
    void missingFileIsNotCreated();
    void unsafeNameFormsNoPath_data();
    void unsafeNameFormsNoPath();
    void saveThatBreaksOffLeavesOldFile_data();
    void saveThatBreaksOffLeavesOldFile();
    void orderClearedDuringAnUpdateStaysCleared_data();
    void orderClearedDuringAnUpdateStaysCleared();
    void waitingTickGivesWayButOrdersStay();
};

void TestCommandFile::updatesFollowTheLineRules_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QList<QList<LinePut>>>("updates");
    QTest::addColumn<QByteArray>("after");

    const QByteArray eight = QByteArray("0\r\n").repeated(8);
    const QList<LinePut> open = puts({{5, QStringLiteral("1")}});
    // Seconds go to index 6 and minutes to index 7, so with 14 minutes and 59 seconds left the
    // file reads "59" before "14".
    const QList<LinePut> tick = puts({{6, QStringLiteral("59")}, {7, QStringLiteral("14")}});
    const QList<LinePut> tick2 = puts({{6, QStringLiteral("58")}, {7, QStringLiteral("14")}});
    const QList<LinePut> endFlag = puts({{5, QStringLiteral("0")}});
    const QList<LinePut> endTime = puts({{6, QStringLiteral("--")}, {7, QStringLiteral("--")}});

    QTest::newRow("eight lines: open then first tick")
        << eight << QList<QList<LinePut>>{open, tick}
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n1\r\n59\r\n14\r\n");
    QTest::newRow("eight lines: end of time, two updates")
        << eight << QList<QList<LinePut>>{open, tick, endFlag, endTime}
        << QByteArray("0\r\n0\r\n0\r\n0\r\n0\r\n0\r\n--\r\n--\r\n");
    QTest::newRow("eight lines: the three orders")
        << eight
        << QList<QList<LinePut>>{puts({{0, QStringLiteral("1")}}), puts({{2, QStringLiteral("1")}}),
                                 puts({{3, QStringLiteral("1")}})}
        << QByteArray("1\r\n0\r\n1\r\n1\r\n0\r\n0\r\n0\r\n0\r\n");
    // A put just past the last line adds a line, but with no break after it, and a put beyond an
    // unbroken last line is dropped. Six lines fill indexes 0 to 5, so "59" becomes the seventh
    // line and "14", meant for index 7, is lost.
    QTest::newRow("six lines: seconds appended unbroken, minutes lost")
        << QByteArray("0\r\n").repeated(6) << QList<QList<LinePut>>{tick}
        << QByteArray("0\r\n").repeated(6) + "59";
    // Index 6 exists by the second tick, so "59" turns into "58" in its place. That line still has
    // no break, so the minutes are dropped again.
    QTest::newRow("six lines: later ticks replace the seventh line")
        << QByteArray("0\r\n").repeated(6) << QList<QList<LinePut>>{tick, tick2}
        << QByteArray("0\r\n").repeated(6) + "58";
    // Five lines fill indexes 0 to 4. The open flag is added at index 5 without a break, which
    // leaves indexes 6 and 7 of both ticks beyond the end. Those updates must still answer ok,
    // although they change nothing.
    QTest::newRow("five lines: open appends, ticks change nothing")
        << QByteArray("0\r\n").repeated(5) << QList<QList<LinePut>>{open, tick, tick2}
        << QByteArray("0\r\n").repeated(5) + "1";
    // Written in place: the lines before the one that changes keep their
    // breaks, as the station wrote them.
    QTest::newRow("LF-only breaks stay; only the changed line is written")
        << QByteArray("0\n").repeated(8) << QList<QList<LinePut>>{open}
        << QByteArray("0\n0\n0\n0\n0\n1\n0\n0\n");
    // Whatever the client keeps in lines 1, 4 and after 7 goes back untouched,
    // bytes outside any text encoding and trailing blanks included.
    const QByteArray kept1 = "\xC7\xE1\xDA\x81 \t";
    const QByteArray kept4 = "  \x98\xFF\x90";
    const QByteArray kept8 = "\xE3\xCA\x81\x8D end  ";
    QTest::newRow("lines 1, 4 and after 7 pass byte for byte")
        << QByteArray("0\r\n" + kept1 + "\r\n0\r\n0\r\n" + kept4 + "\r\n0\r\n0\r\n0\r\n" + kept8 +
                      "\r\nlast")
        << QList<QList<LinePut>>{open, tick, puts({{3, QStringLiteral("1")}}), endFlag, endTime}
        << QByteArray("0\r\n" + kept1 + "\r\n0\r\n1\r\n" + kept4 + "\r\n0\r\n--\r\n--\r\n" + kept8 +
                      "\r\nlast");
}

void TestCommandFile::updatesFollowTheLineRules()
{
    QFETCH(QByteArray, before);
    QFETCH(QList<QList<LinePut>>, updates);
    QFETCH(QByteArray, after);

    QTemporaryDir root;
    const QString file =
        commandFolder(root, QStringLiteral("PC3")) + QStringLiteral("/command.inf");
    writeFile(file, before);
    StationPool pool(std::make_shared<LocalShare>(root.path()), 5000);
    // Each update is answered before the next is queued, so it works on the file the previous one
    // left and no waiting tick can be superseded. The rows rely on this: tick2 has to find the
    // line that tick added.
    for (const QList<LinePut>& update : updates) {
        const IoResult r = updateAndWait(pool, QStringLiteral("PC3"), update);
        QVERIFY2(r.ok(), qPrintable(r.error));
    }
    QCOMPARE(readFile(file), after);
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("command.inf")});
}

void TestCommandFile::missingFileIsNotCreated_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("command folder there, file missing") << true;
    QTest::newRow("no client folder at all") << false;
}

// An update must fail when there is no command.inf, and must leave the disk as it found it: an
// empty folder stays empty, and an absent one stays absent.
void TestCommandFile::missingFileIsNotCreated()
{
    QFETCH(bool, folderExists);
    QTemporaryDir root;
    const QString folder = commandFolder(root, QStringLiteral("PC3"));
    if (folderExists)
        QVERIFY(QDir().mkpath(folder));
    StationPool pool(std::make_shared<LocalShare>(root.path()), 5000);

    const IoResult r = updateAndWait(pool, QStringLiteral("PC3"), puts({{5, QStringLiteral("1")}}));
    QVERIFY(!r.ok());
    // The message names the network path, not the temporary folder behind it. Only its start is
    // compared, so the text after the path may vary.
    QVERIFY2(
        r.error.startsWith(QStringLiteral("Cannot open file \"\\\\PC3\\C\\Program Files\\Vorlandix"
                                          "\\QuendrixNet\\command\\command.inf\". ")),
        qPrintable(r.error));
    QCOMPARE(QDir(folder).exists(), folderExists);
    if (folderExists)
        QVERIFY(QDir(folder).isEmpty());
}

// PC2 is the one station with a file in this test. Joined into a path as it stands, a name such as
// "PC1\..\PC2" could climb to that file, and "PC2/C" would bring in a folder level of its own.
void TestCommandFile::unsafeNameFormsNoPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("climbs to a sibling") << QStringLiteral("PC1\\..\\PC2");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("slash") << QStringLiteral("PC2/C");
    QTest::newRow("drive colon") << QStringLiteral("C:");
    QTest::newRow("empty") << QString();
    QTest::newRow("control character") << QStringLiteral("PC2\r");
}

void TestCommandFile::unsafeNameFormsNoPath()
{
    QFETCH(QString, name);
    QTemporaryDir root;
    const QString other =
        commandFolder(root, QStringLiteral("PC2")) + QStringLiteral("/command.inf");
    const QByteArray eight = QByteArray("0\r\n").repeated(8);
    writeFile(other, eight);
    // The recorder wraps the real share, so an empty path list shows that the name was turned down
    // before the share was asked for a path, not that a lookup failed.
    auto recording =
        std::make_shared<test::RecordingShare>(std::make_shared<LocalShare>(root.path()));
    StationPool pool(recording, 5000);

    const IoResult queued = updateAndWait(pool, name, puts({{5, QStringLiteral("1")}}));
    QVERIFY(!queued.ok());
    QVERIFY2(queued.error.contains(QStringLiteral("is not a computer name")),
             qPrintable(queued.error));
    // The same name also goes straight to CommandFile::run, without the queue, and must give the
    // same message. The path list is read after both calls and so covers both.
    const IoResult direct = CommandFile::run(*recording, name, puts({{5, QStringLiteral("1")}}));
    QCOMPARE(direct.error, queued.error);
    QCOMPARE(recording->paths(), QStringList());
    QCOMPARE(readFile(other), eight);
}

void TestCommandFile::saveThatBreaksOffLeavesOldFile_data()
{
    QTest::addColumn<QByteArray>("old");
    QTest::addColumn<QList<LinePut>>("update");
    QTest::addColumn<int>("diskBytes");
    // The client keeps a long tail after line 7: the write from line 5 on
    // runs past what the disk lets through.
    QTest::newRow("a long tail after the lines written")
        << QByteArray("0\r\n").repeated(8) + QByteArray(400, 'x') + "\r\n"
        << puts({{5, QStringLiteral("1")}}) << 64;
    // Lines 6 and 7 grow the file past what the disk lets through.
    QTest::newRow("the file must grow")
        << QByteArray("1\r\n0\r\n1\r\n1\r\n0\r\n1\r\n0\r\n0\r\n")
        << puts({{6, QStringLiteral("59")}, {7, QStringLiteral("14")}}) << 24;
}

// Written in place, a write that breaks off leaves the lines before the
// first one it changes as they were, and says it does not know what became
// of the rest (a new copy renamed over the old would put back the lines the
// station changed meanwhile).
void TestCommandFile::saveThatBreaksOffLeavesOldFile()
{
    QFETCH(QByteArray, old);
    QFETCH(QList<LinePut>, update);
    QFETCH(int, diskBytes);
    QTemporaryDir root;
    const QString file =
        commandFolder(root, QStringLiteral("PC3")) + QStringLiteral("/command.inf");
    writeFile(file, old);
    LocalShare share(root.path());
    // The lines a complete update would leave, worked out in memory from the old bytes. They are
    // compared only after the repeated run at the end.
    LineBuffer expected(old);
    for (const LinePut& put : update)
        expected.put(put.index, put.text);
    // The lines before the first one written: one byte and CR LF each.
    const qsizetype kept = 3 * update.first().index;

    // The limit applies only while disk is in scope, so the checks below and the repeated update
    // run without it. The result is declared outside the block to outlive it.
    IoResult r;
    {
        const test::FileSizeLimit disk{rlim_t(diskBytes)};
        QVERIFY(disk.active());
        r = CommandFile::run(share, QStringLiteral("PC3"), update);
    }

    QVERIFY(!r.ok());
    QCOMPARE(r.status, IoResult::Status::Unknown);
    QVERIFY2(r.error.startsWith(QStringLiteral("Cannot create file \"\\\\PC3\\C\\")),
             qPrintable(r.error));
    QCOMPARE(readFile(file).left(kept), old.left(kept));
    // No temporary file is left beside it.
    QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::Files),
             QStringList{QStringLiteral("command.inf")});

    // With the disk back, the same update goes through.
    QVERIFY(CommandFile::run(share, QStringLiteral("PC3"), update).ok());
    // The repeated run starts from whatever the broken write left, not from the old file, and must
    // still end with the lines of one complete update.
    QCOMPARE(LineBuffer(readFile(file)).lines(), expected.lines());
}

// While the first update is held in the share, six more queue up behind it. A tick gives way only
// to an update with the same key directly behind it: t58 replaces t59, but close stands between
// t58 and t57, so both of those are written. The updates queued without a key all go through.
void TestCommandFile::waitingTickGivesWayButOrdersStay()
{
    QTemporaryDir root;
    const QString file =
        commandFolder(root, QStringLiteral("PC3")) + QStringLiteral("/command.inf");
    writeFile(file, QByteArray("0\r\n").repeated(8));
    auto blocking =
        std::make_shared<test::BlockingShare>(std::make_shared<LocalShare>(root.path()));
    StationPool pool(blocking, 10000);
    QStringList outcomes;
    // The tag is captured by value because the callback runs after note has returned. The outcomes
    // list is shared by reference and collects the answers in the order they arrive.
    auto note = [&](const QString& tag) {
        return [&outcomes, tag](const IoResult& r) {
            outcomes << tag + (r.ok() ? QStringLiteral(" ok")
                               : r.status == IoResult::Status::Superseded
                                   ? QStringLiteral(" superseded")
                                   : QStringLiteral(" failed"));
        };
    };

    // A slot's ticks share one key.
    const QString tickKey = QStringLiteral("tick3");
    blocking->block(QStringLiteral("PC3"));
    test::queueUpdate(pool, QStringLiteral("PC3"), puts({{5, QStringLiteral("1")}}),
                      note(QStringLiteral("open")));
    // Wait until open is inside the share before queueing more. It is then under way instead of
    // waiting, and all that follows lines up behind it.
    QTRY_COMPARE(blocking->callsWaiting(), 1);
    test::queueUpdate(pool, QStringLiteral("PC3"),
                      test::tickLines(QStringLiteral("59"), QStringLiteral("14")),
                      note(QStringLiteral("t59")), tickKey);
    test::queueUpdate(pool, QStringLiteral("PC3"),
                      test::tickLines(QStringLiteral("58"), QStringLiteral("14")),
                      note(QStringLiteral("t58")), tickKey);
    test::queueUpdate(pool, QStringLiteral("PC3"), puts({{0, QStringLiteral("1")}}),
                      note(QStringLiteral("close")));
    test::queueUpdate(pool, QStringLiteral("PC3"),
                      test::tickLines(QStringLiteral("57"), QStringLiteral("14")),
                      note(QStringLiteral("t57")), tickKey);
    test::queueUpdate(pool, QStringLiteral("PC3"), puts({{5, QStringLiteral("0")}}),
                      note(QStringLiteral("stop")));
    test::queueUpdate(pool, QStringLiteral("PC3"), puts({{3, QStringLiteral("1")}}),
                      note(QStringLiteral("logoff")));
    blocking->release();
    // Three ticks and four other updates make seven answers, since a superseded update is answered
    // too. t59 heads the list because its answer comes while open is still held.
    QTRY_COMPARE(outcomes.size(), 7);

    // Only the tick that had a newer tick right behind it gave way.
    QCOMPARE(outcomes, (QStringList{QStringLiteral("t59 superseded"), QStringLiteral("open ok"),
                                    QStringLiteral("t58 ok"), QStringLiteral("close ok"),
                                    QStringLiteral("t57 ok"), QStringLiteral("stop ok"),
                                    QStringLiteral("logoff ok")}));
    QCOMPARE(readFile(file), QByteArray("1\r\n0\r\n0\r\n1\r\n0\r\n0\r\n57\r\n14\r\n"));
}

void TestCommandFile::orderClearedDuringAnUpdateStaysCleared_data()
{
    QTest::addColumn<QList<LinePut>>("update");
    QTest::addColumn<int>("order");
    // Picks how the test plays the station's save: one byte changed in place, a new file renamed
    // over the old, or the file rewritten with LF breaks. Any text other than the first two takes
    // the last branch.
    QTest::addColumn<QString>("station");
    const QList<LinePut> tick = test::tickLines(QStringLiteral("59"), QStringLiteral("14"));
    QTest::newRow("tick; log-off cleared in place")
        << tick << int(command::logOffLine) << QStringLiteral("in place");
    QTest::newRow("tick; shut-down cleared in place")
        << tick << int(command::shutDownLine) << QStringLiteral("in place");
    QTest::newRow("stop; close cleared in place")
        << command::closeStation() << int(command::closeLine) << QStringLiteral("in place");
    // As the station program saves today: a new file renamed over the old.
    QTest::newRow("tick; log-off cleared in a new file")
        << tick << int(command::logOffLine) << QStringLiteral("new file");
    QTest::newRow("end of time; close cleared in a new file")
        << command::timeUsedUp() << int(command::closeLine) << QStringLiteral("new file");
    // The station wrote its lines back with other breaks: where the update's
    // lines begin moved, so it reads the file again.
    QTest::newRow("tick; log-off cleared, breaks changed")
        << tick << int(command::logOffLine) << QStringLiteral("other breaks");
}

// The station clears an order between the update's read and its write (held
// by the share): the cleared line stays "0" and the update's lines are written.
void TestCommandFile::orderClearedDuringAnUpdateStaysCleared()
{
    QFETCH(QList<LinePut>, update);
    QFETCH(int, order);
    QFETCH(QString, station);
    QTemporaryDir root;
    const QString file =
        commandFolder(root, QStringLiteral("PC3")) + QStringLiteral("/command.inf");
    // The order starts switched on. An update that wrote back everything it had read would
    // therefore show up as the order returning to "1".
    LineBuffer given(command::freshFile());
    given.put(order, command::on);
    given.put(command::openFlagLine, command::on);
    writeFile(file, given.bytes());
    auto held = std::make_shared<test::HeldShare>(std::make_shared<LocalShare>(root.path()));
    StationPool pool(held, 10000);

    // Only the write is held. Once one call is waiting, the update has already read the file with
    // the order on, and what the test does before release falls between that read and the write.
    held->hold(QStringLiteral("PC3"), test::HeldShare::Call::Write);
    std::optional<IoResult> answer;
    test::queueUpdate(pool, QStringLiteral("PC3"), update, [&](const IoResult& r) { answer = r; });
    QTRY_COMPARE(held->waiting(QStringLiteral("PC3")), 1); // read, and about to write

    // Follows the file as the station leaves it. The update's own puts are added after the release
    // to give the expected lines.
    LineBuffer cleared(given.bytes());
    cleared.put(order, command::off);
    if (station == QLatin1String("in place")) {
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.seek(3 * order)); // each line before the open flag is one byte and CR LF
        QCOMPARE(f.write("0"), 1);
    } else if (station == QLatin1String("new file")) {
        // commit renames the finished temporary file over command.inf, so the name now leads to a
        // different file from the one the update read.
        QSaveFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(cleared.bytes()), cleared.bytes().size());
        QVERIFY(f.commit());
    } else {
        QByteArray lf = cleared.bytes();
        lf.replace("\r\n", "\n");
        cleared.load(lf);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(lf), lf.size());
    }
    held->release(QStringLiteral("PC3"));
    QTRY_VERIFY(answer.has_value());
    QVERIFY2(answer->ok(), qPrintable(answer->error));

    const LineBuffer now(readFile(file));
    QCOMPARE(now.line(order), command::off);
    // No line may be added or lost. The comparison below then wants the update's lines laid over
    // the station's newer version, not over the one the update first read.
    QCOMPARE(now.count(), command::freshLineCount);
    for (const LinePut& put : update)
        cleared.put(put.index, put.text);
    QCOMPARE(now.lines(), cleared.lines());
}

// The moc output is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestCommandFile)
#include "TestCommandFile.moc"
