/*
 * Checks how the journal of running blocks is written, read back and turned into a plan for the
 * next start. Bytes made by BlockJournal::serialize go through BlockJournal::parse, whose entries
 * and problems then feed planResume and journalReport. The damage rows take one well-formed
 * journal of three blocks and replace a line, cut it short or read it under a different clock.
 * Time comes from a fixed instant or a ManualClock, so elapsed times are exact, and tests that
 * save use a temporary folder. Where saves run in the background, a test waits for the save count,
 * flushes or destroys the journal before it reads the file.
 */
#include "BlockJournal.h"
#include "Countdown.h"
#include "JournalReport.h"
#include "JournalWriter.h"
#include "LineBuffer.h"
#include "PlatformTexts.h"
#include "ResumePlan.h"
#include "ServerTexts.h"
#include "support/ManualClock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <optional>

using namespace quendrix;
using test::ManualClock;
using Kind = JournalProblem::Kind;
using Action = ResumeAction::Kind;
using Phase = JournalEntry::Phase;
using Owed = PendingClose::Kind;

// QFETCH and addColumn carry values through QVariant, so the types used as table columns have to
// be known to the meta-type system. The macro must stand at global scope, outside the unnamed
// namespace below.
Q_DECLARE_METATYPE(QList<int>)
Q_DECLARE_METATYPE(quendrix::JournalEntry)
Q_DECLARE_METATYPE(QList<JournalProblem::Kind>)
Q_DECLARE_METATYPE(ResumeAction::Kind)

namespace {

// The 250 ms give the written times a fraction to keep, and UTC keeps them independent of the time
// zone of the machine that runs the test.
const QDateTime t0(QDate(2026, 12, 17), QTime(1, 0, 0, 250), Qt::UTC);

// Builds the entry a test expects or journals. The time defaults to t0, so a test that moves its
// clock has to pass the later tick itself.
JournalEntry entry(int slot, const QString& station, int m, int s, Phase phase = Phase::Running,
                   QDateTime at = t0)
{
    // The wrap flag is derived from the seconds: 2 minutes 0 seconds has it set, 14 minutes 59
    // seconds does not. The reader refuses a line where the two disagree, such as 5 seconds with
    // the flag on.
    return {slot, station, m, s, s == 0, phase, at};
}

// A whole journal of three blocks; the damage rows below break it one way each.
QByteArray goodJournal()
{
    // The three differ on purpose: a plain running block, one waiting at 0 seconds with its wrap
    // flag set, and a stopped one with an Arabic name. Slots 0, 3 and 7 are not consecutive, so a
    // line position taken for a slot number would show.
    return BlockJournal::serialize({entry(0, QStringLiteral("PC1"), 14, 59),
                                    entry(3, QStringLiteral("PC4"), 2, 0),
                                    entry(7, QStringLiteral("جهاز8"), 0, 7, Phase::Stopped)});
}

// Replaces one line and leaves the others, the end count of 3 included. Index 0 is the header, 1
// to 3 are the blocks of slots 0, 3 and 7, and 4 is the end line. Most damage rows use index 2,
// the block of PC4.
QByteArray withLine(int index, const QByteArray& line)
{
    QList<QByteArray> lines = goodJournal().split('\n');
    // Splitting at LF leaves the CR at the end of each line, so the new line must bring its own.
    // Without it the row would test a broken line end as well as the damage it names.
    lines[index] = line + '\r';
    return lines.join('\n');
}

// Reduces entries to their slot numbers, in the order they were read, so that a damage row can
// state what survives as a short list.
QList<int> slotsOf(const QList<JournalEntry>& entries)
{
    QList<int> out;
    for (const JournalEntry& e : entries)
        out << e.slot;
    return out;
}

// Keeps one kind per problem, repeats included: two blocks for one slot have to show as two
// DuplicateSlot problems, not one.
QList<Kind> kindsOf(const QList<JournalProblem>& problems)
{
    QList<Kind> out;
    for (const JournalProblem& p : problems)
        out << p.kind;
    return out;
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot of the same name without the suffix, which then runs once for each
// row.
class TestBlockJournal : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void damaged_data();
    void damaged();
    void readsTheSlotsOfAnyBoard();
    void ticksWaitForTheNextSave();
    void recordsEveryChangeAndForgetsEnded();
    void saveFailureReportedOncePerOutage();
    void unreadableFile();
    void backgroundSavesKeepTheNewest();
    void resume_data();
    void resume();
    void resumeIsTheTicksItMissed_data();
    void resumeIsTheTicksItMissed();
    void endingLeavesAStationCountingElsewhereAlone();
    void report();
    void cardBlocks_data();
    void cardBlocks();
};

// Writes and reads back blocks and owed closes, then reads two hand-made journals: one with
// several closes for a station and one of version 1.
void TestBlockJournal::roundTrip()
{
    const QByteArray bytes = goodJournal();
    // Without a card block the header says version 2, even though the reader also knows version 3.
    // The count on the end line is the number of lines between header and end, here three blocks.
    QVERIFY(bytes.startsWith("QuendrixRunningBlocks\t2\r\n"));
    QVERIFY(bytes.endsWith("end\t3\r\n"));
    // The Arabic name is written in the code page of every other line file.
    QVERIFY(bytes.contains(LineBuffer::encode(QStringLiteral("جهاز8"))));
    const JournalReading r = BlockJournal::parse(bytes, t0);
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.entries,
             QList<JournalEntry>({entry(0, QStringLiteral("PC1"), 14, 59),
                                  entry(3, QStringLiteral("PC4"), 2, 0),
                                  entry(7, QStringLiteral("جهاز8"), 0, 7, Phase::Stopped)}));
    // An empty journal is a journal, not damage.
    QVERIFY(BlockJournal::parse(BlockJournal::serialize({}), t0).problems.isEmpty());

    // Openings not yet confirmed, and the closes the stations still owe.
    const QList<JournalEntry> opening{entry(1, QStringLiteral("PC2"), 9, 60, Phase::Opening)};
    // One close of each kind, so that the word written for each has to read back as the same kind.
    const QList<PendingClose> owed{{QStringLiteral("PC5"), Owed::End},
                                   {QStringLiteral("PC6"), Owed::Opening},
                                   {QStringLiteral("جهاز9"), Owed::Stop}};
    const QByteArray withCloses = BlockJournal::serialize(opening, owed);
    QVERIFY(withCloses.contains("close\tend\tPC5\r\n"));
    // The end line counts closes together with blocks: one opening block and three closes make 4.
    QVERIFY(withCloses.endsWith("end\t4\r\n"));
    const JournalReading back = BlockJournal::parse(withCloses, t0);
    QVERIFY(back.problems.isEmpty());
    QCOMPARE(back.entries, opening);
    QCOMPARE(back.closes, owed);
    // Two closes for one station (a hand-edited file) read as the stronger.
    const QByteArray twice = "QuendrixRunningBlocks\t2\r\nclose\tstop\tPC5\r\n"
                             "close\tend\tPC5\r\nclose\topening\tPC5\r\nend\t3\r\n";
    // The end line says 3 because it counts lines as written, before the three closes of PC5 merge
    // into one. The strongest stands in the middle, so neither taking the first nor taking the
    // last would give End.
    const JournalReading merged = BlockJournal::parse(twice, t0);
    QVERIFY(merged.problems.isEmpty());
    QCOMPARE(merged.closes, QList<PendingClose>({{QStringLiteral("PC5"), Owed::End}}));
    // A journal of the first version is still read; it knew no such lines.
    const QByteArray first = "QuendrixRunningBlocks\t1\r\nblock\t0\tstopped\t14\t59\t0\t" +
                             t0.toString(Qt::ISODateWithMs).toLatin1() +
                             "\tPC1\r\nclose\tend\tPC5\r\nend\t2\r\n";
    // The close line is refused as a bad line, yet the end count of 2 still includes it. That is
    // why the only problem is BadLine and not Truncated as well, and why the block before it is
    // kept.
    const JournalReading old = BlockJournal::parse(first, t0);
    QCOMPARE(old.entries,
             QList<JournalEntry>{entry(0, QStringLiteral("PC1"), 14, 59, Phase::Stopped)});
    QVERIFY(old.closes.isEmpty());
    QCOMPARE(kindsOf(old.problems), QList<Kind>{Kind::BadLine});
}

// Each row gives the version in the header and the last field of one block line. The expected card
// is the number read, or -1 when the whole line must be refused rather than read as a block
// without a card.
void TestBlockJournal::cardBlocks_data()
{
    // A card block's line: its card as the last field, in a version 3 journal only.
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QByteArray>("cardField");
    QTest::addColumn<qint64>("card"); // -1: the line is refused
    QTest::newRow("card") << QByteArray("3") << QByteArray("card 17") << qint64(17);
    // This number does not fit in 32 bits, so a card must be held as a 64-bit value all the way
    // through.
    QTest::newRow("large card") << QByteArray("3") << QByteArray("card 123456789012")
                                << qint64(123456789012);
    // The same field that is good in version 3 makes the line bad here, so the version in the
    // header decides which fields a block may have.
    QTest::newRow("in a version 2 journal")
        << QByteArray("2") << QByteArray("card 17") << qint64(-1);
    QTest::newRow("card 0") << QByteArray("3") << QByteArray("card 0") << qint64(-1);
    QTest::newRow("signed") << QByteArray("3") << QByteArray("card -4") << qint64(-1);
    // The word is followed by a blank and nothing else, so an empty number is refused and not
    // taken as 0.
    QTest::newRow("no number") << QByteArray("3") << QByteArray("card ") << qint64(-1);
    QTest::newRow("other word") << QByteArray("3") << QByteArray("cards 4") << qint64(-1);
}

void TestBlockJournal::cardBlocks()
{
    QFETCH(QByteArray, header);
    QFETCH(QByteArray, cardField);
    QFETCH(qint64, card);
    // The line is put together by hand and not with serialize, so reading and writing are checked
    // against a fixed text and cannot agree on the same mistake.
    const QByteArray bytes =
        "QuendrixRunningBlocks\t" + header + "\r\nblock\t2\trunning\t14\t59\t0\t" +
        t0.toString(Qt::ISODateWithMs).toLatin1() + "\tPC3\t" + cardField + "\r\nend\t1\r\n";
    const JournalReading r = BlockJournal::parse(bytes, t0);
    if (card < 0) {
        QVERIFY(r.entries.isEmpty());
        // Just the one problem: the end count of 1 still matches the refused line, so the journal
        // does not count as truncated.
        QCOMPARE(kindsOf(r.problems), QList<Kind>{Kind::BadLine});
        return;
    }
    JournalEntry e = entry(2, QStringLiteral("PC3"), 14, 59);
    // The helper leaves the card at its default, so it is set here before the entry is compared
    // and written.
    e.card = card;
    QVERIFY(r.problems.isEmpty());
    QCOMPARE(r.entries, QList<JournalEntry>{e});
    // Written back the same, as version 3; without a card block, version 2.
    QCOMPARE(BlockJournal::serialize({e}), bytes);
    // The version is chosen by content: the same block without a card is written under the version
    // 2 header.
    QVERIFY(BlockJournal::serialize({entry(2, QStringLiteral("PC3"), 14, 59)})
                .startsWith("QuendrixRunningBlocks\t2\r\n"));
    // A resumed card block keeps its card.
    const ResumePlan plan = planResume({e}, {QString(), QString(), QStringLiteral("PC3")}, t0);
    QCOMPARE(plan.actions.size(), 1);
    QCOMPARE(plan.actions.first().card, card);
    QCOMPARE(plan.journal.first().card, card);
}

// Each row gives the bytes, the time at which they are read, the slots that must survive and the
// problems that must be told, in order. Damage to one line costs that line, while damage to the
// header costs the whole journal.
void TestBlockJournal::damaged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QList<int>>("kept");
    QTest::addColumn<QList<Kind>>("problems");

    const QByteArray good = goodJournal();
    const QList<int> all{0, 3, 7};
    const QByteArray line2 = good.split('\n')[2];
    // Starts a running block for slot 3; a row adds minutes, seconds and wrap flag, then the tail
    // below. With "2\t0\t1" and that tail the line is a good one, so a row changes just the part
    // it is named after.
    const auto block = [](const char* fields) {
        return QByteArray("block\t3\trunning\t") + fields;
    };
    // The time of the last tick and the station, with the tab before each. It ends in the three
    // letters of PC4, which a row can chop off to put another name there.
    const QByteArray tick = "\t" + t0.toString(Qt::ISODateWithMs).toLatin1() + "\tPC4";

    QTest::newRow("empty file") << QByteArray() << t0 << QList<int>{}
                                << QList<Kind>{Kind::Truncated};
    QTest::newRow("cut in the header")
        << good.left(10) << t0 << QList<int>{} << QList<Kind>{Kind::Truncated};
    // The cut falls 20 bytes into the block of slot 3. The half line is not reported as a bad line
    // of its own; the journal counts as truncated and the whole block before it is kept.
    QTest::newRow("cut inside a block") << good.left(good.indexOf(line2) + 20) << t0
                                        << QList<int>{0} << QList<Kind>{Kind::Truncated};
    // The 2 keeps the CR and LF of the last block, so all three lines are whole and only the end
    // line is gone. The blocks are kept, but the loss is still told.
    QTest::newRow("cut before the end line")
        << good.left(good.indexOf("\r\nend\t") + 2) << t0 << all << QList<Kind>{Kind::Truncated};
    // An end line is not enough by itself: its count must match the lines read. A wrong count is
    // told as truncation and does not cost the blocks.
    QTest::newRow("end count wrong") << QByteArray(good).replace("end\t3", "end\t4") << t0 << all
                                     << QList<Kind>{Kind::Truncated};
    // The length is given because the text begins with a zero byte; without it QByteArray would
    // stop there and the row would repeat the empty file.
    QTest::newRow("garbage bytes") << QByteArray("\x00\xff\x13garbage\r\n\x80", 13) << t0
                                   << QList<int>{} << QList<Kind>{Kind::NoHeader};
    // The number is derived from BlockJournal::version, so the row stays one above what the reader
    // knows when that constant is raised. Nothing is read from such a journal, although its lines
    // look familiar.
    QTest::newRow("newer version")
        << QByteArray(good).replace("Blocks\t2",
                                    "Blocks\t" + QByteArray::number(BlockJournal::version + 1))
        << t0 << QList<int>{} << QList<Kind>{Kind::NewerVersion};
    QTest::newRow("version not a number") << QByteArray(good).replace("Blocks\t2", "Blocks\tx")
                                          << t0 << QList<int>{} << QList<Kind>{Kind::NoHeader};
    QTest::newRow("bare LF breaks") << QByteArray(good).replace("\r\n", "\n") << t0 << QList<int>{}
                                    << QList<Kind>{Kind::NoHeader};
    QTest::newRow("garbage line") << withLine(2, "x\x01\x02 nonsense") << t0 << QList<int>{0, 7}
                                  << QList<Kind>{Kind::BadLine};
    // The backslash joins the station, giving PC4\C. The fields before it are good, so it is the
    // name alone that gets the line refused.
    QTest::newRow("name with a backslash") << withLine(2, block("2\t0\t1") + tick + "\\C") << t0
                                           << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // Chopping three characters removes PC4 and leaves the tab, so the station field is exactly
    // two dots.
    QTest::newRow("name ..") << withLine(2, block("2\t0\t1") + tick.chopped(3) + "..") << t0
                             << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // The tab makes an extra field, and in a version 2 journal a block line has no place for one.
    QTest::newRow("name with a tab") << withLine(2, block("2\t0\t1") + tick + "\tX") << t0
                                     << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    QTest::newRow("minutes out of range") << withLine(2, block("32767\t5\t0") + tick) << t0
                                          << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    QTest::newRow("minutes negative") << withLine(2, block("-1\t5\t0") + tick) << t0
                                      << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // The blank before the 2 is enough to refuse the line, so numbers are not trimmed before they
    // are read.
    QTest::newRow("minutes with blanks") << withLine(2, block(" 2\t5\t0") + tick) << t0
                                         << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // 60 is a good value, the one a block has right after opening, so 61 is the first that is out
    // of range.
    QTest::newRow("seconds out of range") << withLine(2, block("2\t61\t0") + tick) << t0
                                          << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    QTest::newRow("wrap flag on 5 seconds") << withLine(2, block("2\t5\t1") + tick) << t0
                                            << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // Any board's slot is read back, whatever this counter's size (the caller
    // settles one it does not list); beyond the largest board it is garbage.
    QTest::newRow("slot out of range")
        << withLine(2, QByteArray("block\t256\trunning\t2\t5\t0") + tick) << t0 << QList<int>{0, 7}
        << QList<Kind>{Kind::BadLine};

    QTest::newRow("unknown state") << withLine(2, QByteArray("block\t3\tpaused\t2\t5\t0") + tick)
                                   << t0 << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    QTest::newRow("close of an unknown kind") << withLine(2, "close\tpaused\tPC4") << t0
                                              << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    QTest::newRow("close of a name with a backslash")
        << withLine(2, "close\tend\tPC4\\C") << t0 << QList<int>{0, 7}
        << QList<Kind>{Kind::BadLine};
    QTest::newRow("close cut short")
        << withLine(2, "close\tend") << t0 << QList<int>{0, 7} << QList<Kind>{Kind::BadLine};
    // The time lacks the Z that marks UTC. Read as local time it would depend on the zone of the
    // machine, and the elapsed time worked out from it could be hours off.
    QTest::newRow("local time without zone")
        << withLine(2, block("2\t5\t0\t2026-12-17T01:00:00.250\tPC4")) << t0 << QList<int>{0, 7}
        << QList<Kind>{Kind::BadLine};
    // The line of slot 3 becomes a second block for slot 0. Both blocks of slot 0 are dropped,
    // each with its own problem, and only slot 7 is left.
    QTest::newRow("two blocks for one slot")
        << withLine(2, QByteArray("block\t0\trunning\t2\t5\t0") + tick) << t0 << QList<int>{7}
        << QList<Kind>{Kind::DuplicateSlot, Kind::DuplicateSlot};
    // What comes after the end line is told as a bad line, but the end line before it still holds
    // and all three blocks are kept.
    QTest::newRow("lines after the end")
        << good + "block\t1" << t0 << all << QList<Kind>{Kind::BadLine};
    // Read an hour before the ticks it records, each block is refused: a last tick in the future
    // gives no elapsed time to count down.
    QTest::newRow("clock went back an hour")
        << good << t0.addSecs(-3600) << QList<int>{} << QList<Kind>(3, Kind::FromTheFuture);
    // A small step back of the clock is tolerated: one second keeps the blocks without a word,
    // while three seconds, in the next row, drops them all.
    QTest::newRow("clock a second behind") << good << t0.addMSecs(-1000) << all << QList<Kind>{};
    QTest::newRow("clock three seconds behind")
        << good << t0.addMSecs(-3000) << QList<int>{} << QList<Kind>(3, Kind::FromTheFuture);
}

void TestBlockJournal::damaged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QDateTime, now);
    QFETCH(QList<int>, kept);
    QFETCH(QList<Kind>, problems);
    const JournalReading r = BlockJournal::parse(bytes, now);
    QCOMPARE(slotsOf(r.entries), kept);
    QCOMPARE(kindsOf(r.problems), problems);
    // What is kept is kept exactly as written.
    const JournalReading whole = BlockJournal::parse(goodJournal(), t0);
    // Slot numbers alone would not show a block read with wrong minutes or a wrong name, so each
    // survivor is also looked up among the entries of the undamaged journal.
    for (const JournalEntry& e : r.entries)
        QVERIFY(whole.entries.contains(e));
}

// A journal names the slots of the board that wrote it, up to the largest a
// board can have; a counter of any size reads them all back.
void TestBlockJournal::readsTheSlotsOfAnyBoard()
{
    // 11 and 12 lie on either side of the end of a twelve-slot board, and maxSlotCount - 1 is the
    // largest slot a journal may name.
    for (int slot : {11, 12, 40, maxSlotCount - 1}) {
        const JournalEntry e = entry(slot, QStringLiteral("PC%1").arg(slot + 1), 9, 30);
        const JournalReading r = BlockJournal::parse(BlockJournal::serialize({e}), t0);
        QVERIFY2(r.problems.isEmpty(), qPrintable(QString::number(slot)));
        QCOMPARE(r.entries, QList<JournalEntry>{e});
    }
}

// Saves here are made in the foreground, so each change is on disk when the call returns and a
// second journal on the same path can read it at once.
void TestBlockJournal::recordsEveryChangeAndForgetsEnded()
{
    QTemporaryDir dir;
    ManualClock clock(t0);
    const QString path = dir.filePath(QStringLiteral("RunningBlocks.inf"));
    BlockJournal journal(path, BlockJournal::windowsPath(), clock);
    QVERIFY(journal.read().entries.isEmpty());
    QVERIFY(journal.read().problems.isEmpty()); // no file yet: nothing to tell

    QVERIFY(journal.recordRunning(2, QStringLiteral("PC3"), 14, 60, false));
    clock.advanceSecs(1);
    QVERIFY(journal.recordRunning(2, QStringLiteral("PC3"), 14, 59, false));
    // The block of slot 5 stands at 0 minutes 0 seconds. It is still journalled, because it ends
    // only at its next tick.
    QVERIFY(journal.recordRunning(5, QStringLiteral("PC6"), 0, 0, true));
    // A second reader (the next copy of the server) sees the last state of each.
    BlockJournal next(path, BlockJournal::windowsPath(), clock);
    // Both entries carry t0 plus one second: the time comes from the clock at the moment of
    // recording, and the later record of slot 2 replaces its first.
    QCOMPARE(next.read().entries,
             QList<JournalEntry>(
                 {entry(2, QStringLiteral("PC3"), 14, 59, Phase::Running, t0.addSecs(1)),
                  entry(5, QStringLiteral("PC6"), 0, 0, Phase::Running, t0.addSecs(1))}));

    QVERIFY(journal.record(2, QStringLiteral("PC3"), 14, 58, false, Phase::Stopped));
    QCOMPARE(next.read().entries.first().phase, Phase::Stopped);
    // The closes owed are saved as their source gives them, and a save that
    // changes nothing leaves them as they are.
    const QList<PendingClose> owed{{QStringLiteral("PC6"), Owed::End},
                                   {QStringLiteral("PC7"), Owed::Opening}};
    QList<PendingClose> source = owed;
    // The journal asks this function for the closes when it saves. It captures source by
    // reference, so changing the list below changes what the next save writes, with no further
    // call to pass it on.
    journal.takeClosesFrom([&source] { return source; });
    QVERIFY(journal.saveCloses());
    QCOMPARE(next.read().closes, owed);
    QVERIFY(journal.saveCloses());
    // Saving the closes must not cost the blocks: both entries are still there.
    QCOMPARE(next.read().entries.size(), 2);
    source = {{QStringLiteral("PC6"), Owed::Stop}};
    QVERIFY(journal.saveCloses());
    QCOMPARE(next.read().closes, QList<PendingClose>({{QStringLiteral("PC6"), Owed::Stop}}));
    // A tick writes the closes owed with it.
    source = owed;
    QVERIFY(journal.record(2, QStringLiteral("PC3"), 14, 57, false, Phase::Stopped));
    QCOMPARE(next.read().closes, owed);
    source.clear();
    QVERIFY(journal.saveCloses());
    QVERIFY(next.read().closes.isEmpty());
    QVERIFY(journal.forget(5));
    QCOMPARE(slotsOf(next.read().entries), QList<int>{2});
    QVERIFY(journal.forget(2));
    QVERIFY(next.read().entries.isEmpty());
    // After the last block is forgotten the file holds an empty journal, which reads without
    // problems, so the next start has nothing to tell.
    QVERIFY(next.read().problems.isEmpty());
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             QStringList{QStringLiteral("RunningBlocks.inf")});
}

// A failed save returns false each time, but takeNewFailure gives its text once until a save
// succeeds. The missing folder stands for the outage.
void TestBlockJournal::saveFailureReportedOncePerOutage()
{
    QTemporaryDir dir;
    ManualClock clock(t0);
    const QString folder = dir.filePath(QStringLiteral("commandServer"));
    BlockJournal journal(folder + QStringLiteral("/RunningBlocks.inf"), BlockJournal::windowsPath(),
                         clock);
    QVERIFY(!journal.recordRunning(0, QStringLiteral("PC1"), 9, 60, false));
    // The text names the Windows path passed as the second argument, not the temporary path that
    // was really tried.
    const auto first = journal.takeNewFailure();
    QVERIFY(first);
    QVERIFY(first->contains(QStringLiteral(
        "C:\\Program Files\\Vorlandix\\QuendrixServer\\commandServer\\RunningBlocks.inf")));
    QVERIFY(!journal.recordRunning(0, QStringLiteral("PC1"), 9, 59, false));
    QVERIFY(!journal.takeNewFailure()); // the same outage is not told every second

    // Making the folder ends the outage. The good save that follows is what allows the next
    // failure to be told as a new one.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(journal.recordRunning(0, QStringLiteral("PC1"), 9, 58, false));
    QVERIFY(!journal.takeNewFailure());
    // The state kept in memory through the outage is what the first good save wrote.
    QCOMPARE(journal.read().entries.first().seconds, 58);
    QVERIFY(QDir(folder).removeRecursively());
    // Forgetting a block is a save like any other, so it fails too once the folder is gone.
    QVERIFY(!journal.forget(0));
    QVERIFY(journal.takeNewFailure()); // a new outage is told again
}

void TestBlockJournal::unreadableFile()
{
    QTemporaryDir dir;
    ManualClock clock(t0);
    // A folder where the file should be cannot be read as a file.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("RunningBlocks.inf")));
    BlockJournal journal(dir.filePath(QStringLiteral("RunningBlocks.inf")),
                         BlockJournal::windowsPath(), clock);
    const JournalReading r = journal.read();
    QVERIFY(r.entries.isEmpty());
    // Unlike a file that does not exist, which reads as an empty journal without a problem, this
    // one must be reported.
    QCOMPARE(kindsOf(r.problems), QList<Kind>{Kind::Unreadable});
    // The operator is told why, not only that.
    QCOMPARE(journalReport(r, {}).split(u'\n'),
             (QStringList{journalUnreadableText,
                          fileOpenError(BlockJournal::windowsPath(), accessDeniedText)}));
}

// A hall's ticks do not each cost a save; what a crash would find is always a
// journal that resumes every block right, and anything but a tick is on its
// way to the disk at once.
void TestBlockJournal::ticksWaitForTheNextSave()
{
    QTemporaryDir dir;
    ManualClock clock(t0);
    const QString path = dir.filePath(QStringLiteral("RunningBlocks.inf"));
    // Atomic because the callback may run on the saving thread while the test reads the count. It
    // is declared before the journal, so it outlives the callback that refers to it.
    std::atomic<int> saves = 0;
    auto onDisk = [&path] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Held in an optional so that the test can destroy the journal at a chosen point and then look
    // at what that left on disk.
    std::optional<BlockJournal> journal(std::in_place, path, BlockJournal::windowsPath(), clock);
    journal->saveInBackground([&saves](const JournalSaveTimes&) { ++saves; });
    auto tick = [&](int slot, int seconds) {
        QVERIFY(
            journal->recordRunning(slot, QStringLiteral("PC%1").arg(slot + 1), 9, seconds, false));
    };

    tick(0, 59); // a new block: saved at once
    QTRY_COMPARE(saves.load(), 1);
    const QByteArray opened = onDisk();
    QCOMPARE(opened, BlockJournal::serialize(journal->entries()));
    // One millisecond short of the gap since the first save, so the tick of slot 0 must wait. The
    // clock is moved by hand, so the real time the test takes does not matter.
    clock.advanceMs(BlockJournal::tickSaveGapMs - 1);
    tick(0, 58); // within the gap: held
    tick(1, 59); // another new block: saved at once, with the held tick
    QTRY_COMPARE(saves.load(), 2);
    // The file matches all entries in memory, so the save caused by slot 1 also wrote the 58 that
    // slot 0 was holding.
    QCOMPARE(onDisk(), BlockJournal::serialize(journal->entries()));
    // The gap runs from the last save, whatever caused it. This is again one short of it, although
    // almost two gaps have passed since the first save.
    clock.advanceMs(BlockJournal::tickSaveGapMs - 1);
    tick(0, 57);                                   // held
    QVERIFY(journal->setPhase(1, Phase::Stopped)); // saved at once
    QTRY_COMPARE(saves.load(), 3);
    QCOMPARE(onDisk(), BlockJournal::serialize(journal->entries()));
    clock.advanceMs(BlockJournal::tickSaveGapMs);
    tick(0, 56); // the gap has passed: saved
    QTRY_COMPARE(saves.load(), 4);
    QCOMPARE(onDisk(), BlockJournal::serialize(journal->entries()));
    const QByteArray fourth = onDisk();
    tick(0, 55); // held, and saved by the flush
    // Compared at once and without waiting: the clock has not moved since the fourth save, so the
    // tick is held and the file stays as it was.
    QCOMPARE(saves.load(), 4);
    QCOMPARE(onDisk(), fourth);
    journal->flush();
    // No QTRY here, because flush has to return only after the save is done and counted.
    QCOMPARE(saves.load(), 5);
    QCOMPARE(onDisk(), BlockJournal::serialize(journal->entries()));
    tick(0, 54); // held, and saved when the journal goes
    // Copied first, since the entries are gone once the journal is destroyed.
    const QList<JournalEntry> last = journal->entries();
    journal.reset();
    QCOMPARE(onDisk(), BlockJournal::serialize(last));
}

// Twenty rounds over twelve slots queue far more changes than need separate saves. What counts is
// that the file ends up with the newest state.
void TestBlockJournal::backgroundSavesKeepTheNewest()
{
    QTemporaryDir dir;
    ManualClock clock(t0);
    const QString path = dir.filePath(QStringLiteral("RunningBlocks.inf"));
    {
        BlockJournal journal(path, BlockJournal::windowsPath(), clock);
        journal.saveInBackground();
        for (int k = 0; k < 240; ++k) {
            if (k % 12 == 0)
                clock.advanceSecs(1);
            // k / 12 is the round, 0 to 19, so the seconds fall from 59 to 40. For k = 239 the
            // slot is 11 and the seconds are 59 - 19 = 40, the value checked after the flush.
            QVERIFY(journal.recordRunning(k % 12, QStringLiteral("PC%1").arg(k % 12), 9,
                                          59 - k / 12, false));
        }
        journal.flush();
        QCOMPARE(journal.read().entries, journal.entries());
        QCOMPARE(journal.read().entries.last().seconds, 40);
        // Left unflushed so that the end of the scope has to save it: of twelve slots, eleven must
        // then be found on disk.
        QVERIFY(journal.forget(3));
        // Leaving saves what was still waiting.
    }
    QCOMPARE(slotsOf(BlockJournal(path, BlockJournal::windowsPath(), clock).read().entries).size(),
             11);

    // A failed save shows at the change after it, and once.
    BlockJournal broken(dir.filePath(QStringLiteral("gone/RunningBlocks.inf")),
                        BlockJournal::windowsPath(), clock);
    // In the background the outcome of a save is not known when the change is recorded, so the
    // first result is not checked. The flush makes sure the save has failed before the next
    // change, which then returns false.
    broken.saveInBackground();
    broken.recordRunning(0, QStringLiteral("PC1"), 9, 59, false);
    broken.flush();
    QVERIFY(!broken.recordRunning(0, QStringLiteral("PC1"), 9, 58, false));
    QVERIFY(broken.takeNewFailure());
    broken.flush();
    QVERIFY(!broken.recordRunning(0, QStringLiteral("PC1"), 9, 57, false));
    // The second save failed as well, but it belongs to the same outage, so there is no new text
    // to take.
    QVERIFY(!broken.takeNewFailure());
}

// Elapsed time counts from the last journalled tick. Whole seconds become missed ticks and the
// rest shortens the wait for the next one: 30,400 ms after 14:59 is 30 ticks, so 14:29, with 1000
// - 400 = 600 ms to go.
void TestBlockJournal::resume_data()
{
    QTest::addColumn<JournalEntry>("journalled");
    QTest::addColumn<QString>("listedName");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<Action>("kind");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<int>("msToNextTick");

    const QString pc = QStringLiteral("PC3");
    const auto e = [&](int m, int s) { return entry(2, pc, m, s); };
    QTest::newRow("30 s down") << e(14, 59) << pc << 30'400LL << Action::Resume << 14 << 29 << 600;
    QTest::newRow("under a second")
        << e(14, 59) << pc << 400LL << Action::Resume << 14 << 59 << 600;
    // With no part of a second left over the wait is a full 1000 ms, not 0, or a tick would be
    // counted twice.
    QTest::newRow("on the second")
        << e(14, 59) << pc << 2'000LL << Action::Resume << 14 << 57 << 1000;
    // Right after opening: 60 ticks later the countdown shows 14 and 0.
    QTest::newRow("opening plus a minute")
        << e(14, 60) << pc << 60'000LL << Action::Resume << 14 << 0 << 1000;
    QTest::newRow("opening plus a second")
        << e(14, 60) << pc << 1'000LL << Action::Resume << 14 << 59 << 1000;
    // 0 seconds is shown for a whole tick before the wrap.
    QTest::newRow("across a wrap") << e(3, 2) << pc << 3'000LL << Action::Resume << 2 << 59 << 1000;
    // Five ticks bring 0:05 to 0:00 and 999 ms are already gone, so the tick that ends the block
    // is 1 ms away.
    QTest::newRow("to the last shown second")
        << e(0, 5) << pc << 5'999LL << Action::Resume << 0 << 0 << 1;
    // One millisecond more makes the sixth tick, which ends the block. A block that does not go on
    // keeps its journalled 0 and 5 in the action, and the wait stays at 1000.
    QTest::newRow("to the end-of-time tick")
        << e(0, 5) << pc << 6'000LL << Action::EndNow << 0 << 5 << 1000;
    QTest::newRow("waiting wrap") << e(0, 0) << pc << 1'000LL << Action::EndNow << 0 << 0 << 1000;
    QTest::newRow("overnight") << e(120, 30) << pc << 12 * 3'600'000LL << Action::EndNow << 120
                               << 30 << 1000;
    // A last tick slightly in the future counts as no time elapsed: nothing is subtracted, and the
    // wait is one full tick, not 2500 ms.
    QTest::newRow("tick ahead of the clock")
        << e(14, 59) << pc << -1'500LL << Action::Resume << 14 << 59 << 1000;
    QTest::newRow("slot renamed") << e(14, 59) << QStringLiteral("PC9") << 1'000LL
                                  << Action::EndElsewhere << 14 << 59 << 1000;
    QTest::newRow("name differs in case") << e(14, 59) << QStringLiteral("pc3") << 1'000LL
                                          << Action::EndElsewhere << 14 << 59 << 1000;
    QTest::newRow("slot now empty")
        << e(14, 59) << QString() << 1'000LL << Action::EndElsewhere << 14 << 59 << 1000;
    // An hour passes, yet 4:12 stays as it is: a stopped block does not count down while the
    // server is away.
    QTest::newRow("stopped by a failed tick")
        << entry(2, pc, 4, 12, Phase::Stopped) << pc << 3'600'000LL << Action::RestoreStopped << 4
        << 12 << 1000;
    // Never confirmed by its station, never booked: undone, whatever the slot says now.
    QTest::newRow("opening never confirmed") << entry(2, pc, 14, 60, Phase::Opening) << pc
                                             << 1'000LL << Action::Close << 14 << 60 << 1000;
    QTest::newRow("opening never confirmed, slot renamed")
        << entry(2, pc, 14, 60, Phase::Opening) << QStringLiteral("PC9") << 1'000LL << Action::Close
        << 14 << 60 << 1000;
}

void TestBlockJournal::resume()
{
    QFETCH(JournalEntry, journalled);
    QFETCH(QString, listedName);
    QFETCH(qint64, elapsedMs);
    QFETCH(Action, kind);
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(int, msToNextTick);

    // The position in this list is the slot number, so the third name is what slot 2 is called
    // now. It may differ from the journalled station, which is what the action must still name.
    const QStringList listed{QStringLiteral("PC1"), QStringLiteral("PC2"), listedName};
    const QDateTime now = journalled.lastTick.addMSecs(elapsedMs);
    const ResumePlan plan = planResume({journalled}, listed, now);
    QCOMPARE(plan.actions.size(), 1);
    const ResumeAction& a = plan.actions.first();
    QCOMPARE(a.kind, kind);
    QCOMPARE(a.slot, 2);
    QCOMPARE(a.station, journalled.station);
    QCOMPARE(a.minutes, minutes);
    QCOMPARE(a.seconds, seconds);
    QCOMPARE(a.wrap, seconds == 0);
    QCOMPARE(a.msToNextTick, msToNextTick);
    QVERIFY(a.writeStation);

    // The journal left behind holds exactly the blocks that go on, as of the
    // last tick they would have made, so a second crash before the next tick
    // loses nothing either.
    if (kind == Action::Resume || kind == Action::RestoreStopped) {
        QCOMPARE(plan.journal.size(), 1);
        QCOMPARE(plan.journal.first().minutes, minutes);
        QCOMPARE(plan.journal.first().seconds, seconds);
        if (kind == Action::Resume) {
            // Plans again from the journal just left behind, at the same moment. Its last tick has
            // moved on by the ticks already taken off, so they are not taken off twice: the 30,400
            // ms row again gives 14:29 and 600 ms.
            const ResumePlan again = planResume(plan.journal, listed, now);
            QCOMPARE(again.actions.first().minutes, minutes);
            QCOMPARE(again.actions.first().seconds, seconds);
            QCOMPARE(again.actions.first().msToNextTick, msToNextTick);
        }
        QVERIFY(plan.closes.isEmpty());
    } else {
        QVERIFY(plan.journal.isEmpty());
        // Owed until the station confirms line 5 "0".
        const Owed owed = kind == Action::EndNow         ? Owed::End
                          : kind == Action::EndElsewhere ? Owed::Stop
                                                         : Owed::Opening;
        QCOMPARE(plan.closes, QList<PendingClose>({{journalled.station, owed}}));
    }
}

// A block of n minutes shows 0:00 after 60 * n ticks and ends at the one after, so 60 * n is the
// last tick after which it can still be journalled as running. The other counts lie around the
// minute changes.
void TestBlockJournal::resumeIsTheTicksItMissed_data()
{
    QTest::addColumn<int>("blockMinutes");
    QTest::addColumn<int>("ticksBefore");
    for (int n : {1, 2, 15})
        for (int t : {0, 1, 59, 60, 61, 119, 120, 121, 60 * n - 1, 60 * n})
            if (t <= 60 * n)
                QTest::addRow("%d min, stopped after tick %d", n, t) << n << t;
}

void TestBlockJournal::resumeIsTheTicksItMissed()
{
    // A server that stops after some tick and starts again k seconds later
    // must show what one that never stopped would show after k more ticks,
    // and from there tick to the same end.
    QFETCH(int, blockMinutes);
    // The two countdowns start from the same state; one plays the server that never stopped, the
    // other is rebuilt from the journal entry.
    QFETCH(int, ticksBefore);
    Countdown before;
    before.open(blockMinutes);
    for (int k = 0; k < ticksBefore; ++k)
        before.tick();
    const JournalEntry e = entry(0, QStringLiteral("PC1"), before.minutes(), before.seconds());
    // The helper derives the flag from the seconds, and this makes sure that Countdown sees it the
    // same way at the tick where the block stopped.
    QCOMPARE(e.wrap, before.wrap());
    // The last two values are the edge: the first leaves the block at 0:00 with one tick to go,
    // the second is the tick that ends it. For a 1-minute block stopped after tick 59 they are 1
    // and 2.
    for (int missed : {0, 1, 2, 59, 60, 61, 121, 60 * blockMinutes - ticksBefore,
                       60 * blockMinutes - ticksBefore + 1}) {
        Countdown never = before;
        bool endedMeanwhile = false;
        // Stops at the tick that ends the block, so that the countdown is not ticked any further
        // once it is over.
        for (int k = 0; k < missed && !endedMeanwhile; ++k)
            endedMeanwhile = never.tick()->endOfTime;
        // The 3 ms put the moment just past a whole second, so exactly the missed ticks have
        // fallen due: 60 missed means 60,003 ms.
        const ResumePlan plan =
            planResume({e}, {QStringLiteral("PC1")}, t0.addMSecs(missed * 1000 + 3));
        const ResumeAction& a = plan.actions.first();
        if (endedMeanwhile) {
            QCOMPARE(a.kind, Action::EndNow);
            continue;
        }
        QCOMPARE(a.kind, Action::Resume);
        Countdown resumed;
        resumed.resume(a.minutes, a.seconds, a.wrap);
        QCOMPARE(resumed.minutesText(), missed ? never.minutesText() : before.minutesText());
        // Tick by tick to the end, the two say the same to the station.
        for (int k = 0;; ++k) {
            const auto x = never.tick();
            const auto y = resumed.tick();
            QVERIFY(x && y);
            QCOMPARE(y->seconds, x->seconds);
            QCOMPARE(y->minutes, x->minutes);
            QCOMPARE(y->endOfTime, x->endOfTime);
            if (x->endOfTime)
                break;
            // A bound on the loop: if neither countdown reported its end, the test would fail here
            // and not run forever.
            QVERIFY(k < 60 * blockMinutes + 1);
        }
    }
}

// One station can stand behind several blocks and closes. As long as one of its blocks goes on,
// nothing that ends another may be written to it, or the running block would be cut off.
void TestBlockJournal::endingLeavesAStationCountingElsewhereAlone()
{
    // "PC3" is listed twice; its block in slot 4 ran out, the one in slot 2 goes on.
    const QStringList listed{QString(), QString(), QStringLiteral("PC3"), QString(),
                             QStringLiteral("PC3")};
    const QDateTime now = t0.addSecs(30);
    // A close PC3 owed since the last run is moot too: a booked block holds it open.
    const ResumePlan plan =
        planResume({entry(2, QStringLiteral("PC3"), 5, 0), entry(4, QStringLiteral("PC3"), 0, 10),
                    entry(6, QStringLiteral("PC3"), 1, 0), entry(8, QStringLiteral("PC9"), 1, 0)},
                   listed, now, {{QStringLiteral("PC3"), Owed::End}});
    // Four blocks and one close from the last run. The old close comes first, then the blocks in
    // the order of their slots.
    QCOMPARE(plan.actions.size(), 5);
    QCOMPARE(plan.actions[0].kind, Action::Close);
    QVERIFY(!plan.actions[0].writeStation);
    QCOMPARE(plan.actions[1].kind, Action::Resume);
    QCOMPARE(plan.actions[2].kind, Action::EndNow);
    QVERIFY(!plan.actions[2].writeStation);
    QCOMPARE(plan.actions[3].kind, Action::EndElsewhere);
    QVERIFY(!plan.actions[3].writeStation);
    QCOMPARE(plan.actions[4].kind, Action::EndElsewhere);
    QVERIFY(plan.actions[4].writeStation);
    // Only PC9 is still owed a close. The closes of PC3, the one from the last run included, are
    // dropped because its block in slot 2 holds it open.
    QCOMPARE(plan.closes, QList<PendingClose>({{QStringLiteral("PC9"), Owed::Stop}}));
}

// The report has a line for what the operator should know and stays empty when there is nothing to
// tell. Blocks that simply go on get no line.
void TestBlockJournal::report()
{
    QVERIFY(journalReport({}, {}).isEmpty());
    const JournalReading reading = BlockJournal::parse(withLine(2, "garbage"), t0);
    // PC1 is still in slot 0 and resumes without a line. Slot 7 now lists PC7, so the block
    // journalled there under the Arabic name ends with one, and the two owed closes add theirs
    // before it.
    const ResumePlan plan = planResume(
        reading.entries, {QStringLiteral("PC1"), {}, {}, {}, {}, {}, {}, QStringLiteral("PC7")}, t0,
        {{QStringLiteral("PC5"), Owed::Opening}, {QStringLiteral("PC6"), Owed::End}});
    const QString text = journalReport(reading, plan);
    QCOMPARE(
        text.split(QLatin1Char('\n')),
        QStringList(
            {QStringLiteral("السطر 3 من سجل الأوقات الجارية غير صالح، فلم يستأنف"),
             QStringLiteral("لم يتأكد فتح الجهاز PC5 قبل توقف البرنامج، فلم يسجل له أي وقت "
                            "ويعاد إغلاقه"),
             QStringLiteral("لم يتأكد إنهاء وقت الجهاز PC6 قبل توقف البرنامج، فأعيد إرسال "
                            "الإنهاء إليه"),
             QStringLiteral("لم يعد الجهاز جهاز8 في مكانه من قائمة الأجهزة، فأنهي وقته المتبقي")}));
    // A minute behind the last ticks, all three blocks are refused. The report then has to give
    // the station and the time it had left, since no block on the board will show them.
    const JournalReading future = BlockJournal::parse(goodJournal(), t0.addSecs(-60));
    QVERIFY(journalReport(future, {}).contains(QStringLiteral("الجهاز PC4")));
    QVERIFY(journalReport(future, {}).contains(QStringLiteral("كان المتبقي 2 دقيقة و 0 ثانية")));
}

// Runs the tests under a QCoreApplication, without a display; QTRY_COMPARE needs its event
// handling while it waits. The moc file follows because the class with Q_OBJECT is defined in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestBlockJournal)
#include "TestBlockJournal.moc"
