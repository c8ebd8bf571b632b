// The journal of running blocks. Any bytes: what the parse keeps is what the
// program could have written (slots, ranges, safe names, nothing from the
// future), and it reads back the same once written again. Any blocks the
// program may write: written and read back, they are the same blocks.

#include "BlockJournal.h"
#include "FuzzSupport.h"
#include "LineBuffer.h"
#include "Paths.h"

#include <QSet>

using namespace quendrix;

namespace {

const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(9, 30), Qt::UTC);

void checkKept(const JournalReading& r)
{
    QSet<int> taken;
    for (const JournalEntry& e : r.entries) {
        FUZZ_CHECK(e.slot >= 0 && e.slot < maxSlotCount);
        FUZZ_CHECK(!taken.contains(e.slot));
        taken.insert(e.slot);
        FUZZ_CHECK(e.minutes >= 0 && e.minutes <= 32766 && e.seconds >= 0 && e.seconds <= 60);
        FUZZ_CHECK(e.wrap == (e.seconds == 0));
        FUZZ_CHECK(isPathSafeName(e.station));
        FUZZ_CHECK(e.lastTick.isValid() &&
                   e.lastTick.msecsTo(now) >= -BlockJournal::futureToleranceMs);
    }
    QSet<QString> stations;
    for (const PendingClose& c : r.closes) {
        FUZZ_CHECK(isPathSafeName(c.station) && !stations.contains(c.station));
        stations.insert(c.station);
    }
    for (qsizetype i = 1; i < r.problems.size(); ++i)
        FUZZ_CHECK(r.problems.at(i - 1).line <= r.problems.at(i).line);
}

QList<PendingClose> byStation(QList<PendingClose> closes)
{
    std::sort(closes.begin(), closes.end(),
              [](const PendingClose& a, const PendingClose& b) { return a.station < b.station; });
    return closes;
}

void checkRoundTrip(const QList<JournalEntry>& entries, const QList<PendingClose>& closes)
{
    const JournalReading back = BlockJournal::parse(BlockJournal::serialize(entries, closes), now);
    FUZZ_CHECK(back.problems.isEmpty());
    FUZZ_CHECK(back.entries.size() == entries.size());
    for (const JournalEntry& e : entries)
        FUZZ_CHECK(back.entries.contains(e));
    FUZZ_CHECK(byStation(back.closes) == byStation(closes));
}

// A station name as the registry can give it: any bytes of the code page.
QString stationName(fuzz::Input& in)
{
    return LineBuffer::decode(in.part('\t'));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    // The file as found after a crash.
    const JournalReading read = BlockJournal::parse(in.all(), now);
    checkKept(read);
    checkRoundTrip(read.entries, read.closes);

    // The same bytes as blocks and closes the program writes.
    QList<JournalEntry> entries;
    QList<PendingClose> closes;
    QSet<int> taken;
    QSet<QString> owed;
    while (!in.atEnd()) {
        const std::uint8_t what = in.byte();
        if (what % 2 == 0) {
            JournalEntry e;
            e.slot = int(in.number(2) % maxSlotCount);
            e.phase = JournalEntry::Phase(in.byte() % 3);
            e.minutes = int(in.number(2) % 32767);
            e.seconds = in.byte() % 61;
            e.wrap = e.seconds == 0;
            // Any tick of this century up to the present.
            const qint64 back = qint64(in.number(5) % (80ull * 365 * 24 * 3600 * 1000));
            e.lastTick = now.addMSecs(-back);
            e.station = stationName(in);
            if (!isPathSafeName(e.station) || taken.contains(e.slot))
                continue; // never recorded: the board refuses such a name
            taken.insert(e.slot);
            entries << e;
        } else {
            PendingClose c{QString(), PendingClose::Kind(in.byte() % 3)};
            c.station = stationName(in);
            if (!isPathSafeName(c.station) || owed.contains(c.station))
                continue;
            owed.insert(c.station);
            closes << c;
        }
    }
    checkRoundTrip(entries, closes);
    return 0;
}
