/*
 * Keeps one optional block per slot in memory and turns the whole set into a line-based text file
 * and back. Reading splits the bytes into lines, checks the header's version, parses the body and
 * drops entries that cannot be trusted, reporting problems beside what remains. Changing goes
 * through put(), which renews a slot's entry and its ready-made line together, then save(), which
 * joins the kept lines with the closes owed at that moment. Without a background writer a save
 * runs on the caller's thread; with one, snapshots are submitted to it. Construction does not load
 * the file, so read() has to come before the first change, whose save replaces what is on disk.
 */
#include "BlockJournal.h"

#include "CommandProtocol.h"
#include "JournalWriter.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "OwedCloses.h"
#include "Paths.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <variant>

namespace quendrix {

namespace {

const QByteArray headerName = QByteArrayLiteral("QuendrixRunningBlocks");
const QString blockTag = QStringLiteral("block");
const QString closeTag = QStringLiteral("close");
const QString endTag = QStringLiteral("end");
const QString cardTag = QStringLiteral("card ");

// A word's position is the number of its Phase, cast both ways in parseEntry and entryLine, so the
// order must follow the enum.
const QStringList phaseWords{QStringLiteral("running"), QStringLiteral("stopped"),
                             QStringLiteral("opening")};
// Indexed by PendingClose::Kind in the same way: reordering either side alone would change the
// meaning of closes already on disk.
const QStringList closeWords{QStringLiteral("opening"), QStringLiteral("stop"),
                             QStringLiteral("end")};
// A block shows one minute less than it opened with.
constexpr int maxMinutes = command::maxBlockMinutes - 1;

// A whole number written plainly: digits only, no sign, no blanks.
std::optional<int> plainNumber(const QString& text, int maxDigits)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // The length is checked before the conversion: the callers allow at most 9 digits, and
    // 999999999 still fits an int.
    if (text.size() > maxDigits || !digits.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

QString timeText(const QDateTime& t)
{
    // Stored in UTC, so a change of time zone or daylight saving between writing and reading does
    // not shift the tick.
    return t.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> parseTime(const QString& text)
{
    const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    // The text must come back identical when written again. A time without its milliseconds
    // parses, but would be rewritten with ".000", so it is refused.
    if (!t.isValid() || t.timeSpec() != Qt::UTC || timeText(t) != text)
        return std::nullopt;
    return t;
}

// Fields, split at tabs: tag, slot, phase, minutes, seconds, wrap flag, tick time, station and,
// from version 3, an optional card. The positions mirror entryLine, so both change together. One
// bad field refuses the whole line.
std::optional<JournalEntry> parseEntry(const QString& line, int fileVersion)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    const bool withCard = fileVersion >= 3 && f.size() == 9;
    if ((f.size() != 8 && !withCard) || f[0] != blockTag)
        return std::nullopt;
    qint64 card = 0;
    if (withCard) {
        // One to 18 digits fit a qint64. A leading zero is refused, and so is card 0, which
        // entryLine expresses by leaving the field out.
        static const QRegularExpression cardField(QStringLiteral("^card [1-9][0-9]{0,17}$"));
        if (!cardField.match(f[8]).hasMatch())
            return std::nullopt;
        card = f[8].mid(cardTag.size()).toLongLong();
    }
    const auto slot = plainNumber(f[1], 3);
    const auto minutes = plainNumber(f[3], 5);
    const auto seconds = plainNumber(f[4], 2);
    const auto time = parseTime(f[6]);
    // The slot is checked against the program's limit, not this board's size, so a block from a
    // larger board is still read.
    if (!slot || *slot >= maxSlotCount || !minutes || *minutes > maxMinutes || !seconds ||
        *seconds > 60 || !time)
        return std::nullopt;
    const qsizetype phase = phaseWords.indexOf(f[2]);
    // The first version knew running and stopped blocks only.
    if (phase < 0 || (fileVersion < 2 && phase > 1))
        return std::nullopt;
    if (f[5] != QLatin1String("0") && f[5] != QLatin1String("1"))
        return std::nullopt;
    JournalEntry e;
    e.slot = *slot;
    e.phase = JournalEntry::Phase(phase);
    e.minutes = *minutes;
    e.seconds = *seconds;
    e.wrap = f[5] == QLatin1String("1");
    e.lastTick = *time;
    e.station = f[7];
    e.card = card;
    // The countdown sets the flag exactly on the tick that shows 0 seconds;
    // anything else was not written by it.
    if (e.wrap != (e.seconds == 0))
        return std::nullopt;
    // The name becomes part of a network path when the block is ended.
    if (!isPathSafeName(e.station))
        return std::nullopt;
    return e;
}

QByteArray entryLine(const JournalEntry& e)
{
    QStringList fields{blockTag,
                       QString::number(e.slot),
                       phaseWords.at(int(e.phase)),
                       QString::number(e.minutes),
                       QString::number(e.seconds),
                       e.wrap ? QStringLiteral("1") : QStringLiteral("0"),
                       timeText(e.lastTick),
                       e.station};
    // A block without a card keeps the eight-field form, which version 2 also accepts.
    if (e.card > 0)
        fields.append(cardTag + QString::number(e.card));
    return LineBuffer::encode(fields.join(QLatin1Char('\t'))) + "\r\n";
}

// The closes part and the end line, after the blocks' lines.
QByteArray closesAndEnd(QList<PendingClose> owed, qsizetype blocks)
{
    // Sorted by station so that the order in which the source lists its closes does not alter the
    // file. The list is taken by value, so the caller's stays as it was.
    std::sort(owed.begin(), owed.end(),
              [](const PendingClose& a, const PendingClose& b) { return a.station < b.station; });
    QByteArray out;
    for (const PendingClose& c : owed) {
        const QStringList fields{closeTag, closeWords.at(int(c.kind)), c.station};
        out += LineBuffer::encode(fields.join(QLatin1Char('\t'))) + "\r\n";
    }
    // The count closes the file: a journal cut short has no end line.
    out += endTag.toLatin1() + '\t' + QByteArray::number(blocks + owed.size()) + "\r\n";
    return out;
}

std::optional<PendingClose> parseClose(const QString& line)
{
    const QStringList f = line.split(QLatin1Char('\t'));
    if (f.size() != 3 || f[0] != closeTag)
        return std::nullopt;
    const qsizetype kind = closeWords.indexOf(f[1]);
    // The station name is held to the same path rule as a block's.
    if (kind < 0 || !isPathSafeName(f[2]))
        return std::nullopt;
    return PendingClose{f[2], PendingClose::Kind(kind)};
}

// A file cut into lines. Only lines that end with CR LF are whole (a bare
// LF is not a break this program writes); the fragment after the last LF is
// what a cut left.
struct FileLines {
    QList<QByteArray> lines; // without their CR
    QList<bool> whole;
    QByteArray fragment;
};

// For example "a\r\nb\nc" gives the line "a" marked whole, "b" marked not whole, and the fragment
// "c".
FileLines splitLines(const QByteArray& bytes)
{
    FileLines file;
    file.lines = bytes.split('\n');
    // split() returns at least one element even for empty input, so there is a last one to take.
    // Bytes that end in LF leave an empty fragment.
    file.fragment = file.lines.takeLast();
    for (QByteArray& l : file.lines) {
        file.whole.append(l.endsWith('\r'));
        if (file.whole.last())
            l.chop(1);
    }
    return file;
}

// The version the header line names, or the problem that leaves the whole
// file unused.
std::variant<int, JournalProblem> headerVersion(const FileLines& file)
{
    using Kind = JournalProblem::Kind;
    // Without any LF the fragment is all there is. "Quendrix" alone is the beginning of the header
    // name and counts as cut short; "Hello" is not, and counts as no header.
    const QByteArray first = file.lines.isEmpty() ? file.fragment : file.lines.first();
    if (!first.startsWith(headerName + '\t'))
        return JournalProblem{file.lines.isEmpty() && headerName.startsWith(first) ? Kind::Truncated
                                                                                   : Kind::NoHeader,
                              -1, std::nullopt};
    // The name and tab are there but the line has no end, so its digits may be incomplete and are
    // not read as a version.
    if (file.lines.isEmpty())
        return JournalProblem{Kind::Truncated, -1, std::nullopt};
    const auto fileVersion = plainNumber(QString::fromLatin1(first.mid(headerName.size() + 1)), 9);
    if (!file.whole.first() || !fileVersion || *fileVersion < 1)
        return JournalProblem{Kind::NoHeader, 1, std::nullopt};
    if (*fileVersion > BlockJournal::version)
        return JournalProblem{Kind::NewerVersion, 1, std::nullopt};
    return *fileVersion;
}

using NumberedEntries = QList<std::pair<int, JournalEntry>>; // line number, entry

// The lines after the header: the blocks found (each with its line), the
// closes, and the problems of the rest, up to the end line that counts them.
void readBody(const FileLines& file, int fileVersion, JournalReading& reading,
              NumberedEntries& found)
{
    using Kind = JournalProblem::Kind;
    int blockLines = 0;
    std::optional<int> endCount;
    // Starts after the header at index 0. Problems carry 1-based line numbers, hence i + 1.
    for (int i = 1; i < file.lines.size(); ++i) {
        const QString line = LineBuffer::decode(file.lines[i]);
        const int lineNo = i + 1;
        if (endCount) {
            reading.problems.append({Kind::BadLine, lineNo, std::nullopt});
            continue;
        }
        if (file.whole[i] && line.startsWith(endTag + QLatin1Char('\t'))) {
            // An unreadable count becomes -1, which matches no number of lines, so the file is
            // reported as Truncated below.
            endCount = plainNumber(line.mid(endTag.size() + 1), 4).value_or(-1);
            continue;
        }
        // Counts every line before the end line, bad ones and closes included. With two blocks,
        // one close and "end" 3, a garbled block still makes 3: it is reported as one BadLine and
        // not as a cut too.
        ++blockLines;
        if (!file.whole[i]) {
            reading.problems.append({Kind::BadLine, lineNo, std::nullopt});
        } else if (const auto e = parseEntry(line, fileVersion)) {
            // Blocks are held back with their line numbers, because duplicates and ticks ahead of
            // the clock can only be judged in keepTrusted.
            found.append({lineNo, *e});
        } else if (const auto c = fileVersion >= 2 ? parseClose(line) : std::nullopt) {
            OwedCloses::merge(reading.closes, *c);
        } else {
            reading.problems.append({Kind::BadLine, lineNo, std::nullopt});
        }
    }
    if (endCount && !file.fragment.isEmpty())
        reading.problems.append({Kind::BadLine, int(file.lines.size()) + 1, std::nullopt});
    else if (!endCount || *endCount != blockLines)
        reading.problems.append({Kind::Truncated, -1, std::nullopt});
}

// The blocks found that can be trusted go into reading, the rest into its problems.
void keepTrusted(const NumberedEntries& found, const QDateTime& now, JournalReading& reading)
{
    using Kind = JournalProblem::Kind;
    QHash<int, int> perSlot;
    // All slots are counted before any entry is accepted; in a single pass the first of two
    // duplicates would already have been taken.
    for (const auto& [lineNo, e] : found)
        ++perSlot[e.slot];
    for (const auto& [lineNo, e] : found) {
        if (perSlot.value(e.slot) > 1) {
            // Two blocks for one slot: neither can be trusted.
            reading.problems.append({Kind::DuplicateSlot, lineNo, std::nullopt});
        } else if (e.lastTick.msecsTo(now) < -BlockJournal::futureToleranceMs) {
            // msecsTo is negative for a tick later than now: 1500 ms ahead gives -1500 and is
            // kept, 2500 ms ahead gives -2500 and lands here. The entry goes along with the
            // problem.
            reading.problems.append({Kind::FromTheFuture, lineNo, e});
        } else {
            reading.entries.append(e);
        }
    }
}

} // namespace

QString BlockJournal::windowsPath()
{
    return win::serverFolder + QStringLiteral("\\commandServer\\RunningBlocks.inf");
}

BlockJournal::BlockJournal(QString localPath, QString windowsPath, const Clock& clock,
                           int slotTotal)
    : m_localPath(std::move(localPath))
    , m_windowsPath(std::move(windowsPath))
    , m_clock(clock)
    , m_slots(slotTotal)
    , m_lines(slotTotal)
{
}

// The snapshot calls the source of closes once more, so that source must still be alive here.
BlockJournal::~BlockJournal()
{
    // A tick held back is saved with the rest of what waits.
    if (m_writer && m_unsaved)
        m_writer->submit(snapshot());
}

void BlockJournal::saveInBackground(std::function<void(const JournalSaveTimes&)> observer)
{
    // Only the first call creates the writer; a later one changes nothing and its observer is not
    // used.
    if (!m_writer)
        m_writer = std::make_unique<JournalWriter>(m_localPath, m_windowsPath, std::move(observer));
}

void BlockJournal::flush()
{
    if (!m_writer)
        return;
    // The held tick is submitted before the wait, otherwise the flush would end without it on
    // disk.
    if (m_unsaved) {
        m_writer->submit(snapshot());
        m_unsaved = false;
    }
    m_writer->flush();
}

JournalReading BlockJournal::read() const
{
    if (!QFileInfo::exists(m_localPath))
        return {};
    const IoResult r = readLocalFile(m_localPath, m_windowsPath);
    if (!r.ok())
        return {{}, {}, {{JournalProblem::Kind::Unreadable, -1, std::nullopt, r.error}}};
    return parse(r.data, m_clock.now());
}

QByteArray BlockJournal::serialize(const QList<JournalEntry>& entries,
                                   const QList<PendingClose>& closes)
{
    QList<JournalEntry> sorted = entries;
    // Slot order matches snapshot(), which walks its lines by slot index. The header rule and
    // layout are in both functions and must stay alike.
    std::sort(sorted.begin(), sorted.end(),
              [](const JournalEntry& a, const JournalEntry& b) { return a.slot < b.slot; });
    const bool cards =
        std::any_of(sorted.begin(), sorted.end(), [](const JournalEntry& e) { return e.card > 0; });
    QByteArray out = headerName + '\t' + QByteArray::number(cards ? version : 2) + "\r\n";
    for (const JournalEntry& e : sorted)
        out += entryLine(e);
    return out + closesAndEnd(closes, sorted.size());
}

JournalReading BlockJournal::parse(const QByteArray& bytes, const QDateTime& now)
{
    const FileLines file = splitLines(bytes);
    const std::variant<int, JournalProblem> header = headerVersion(file);
    if (const auto* problem = std::get_if<JournalProblem>(&header))
        return {{}, {}, {*problem}};
    JournalReading reading;
    NumberedEntries found;
    readBody(file, std::get<int>(header), reading, found);
    keepTrusted(found, now, reading);
    // Problems about the whole file carry line -1 and so come first.
    std::sort(reading.problems.begin(), reading.problems.end(),
              [](const JournalProblem& a, const JournalProblem& b) { return a.line < b.line; });
    return reading;
}

bool BlockJournal::record(int slot, const QString& station, int minutes, int seconds, bool wrap,
                          JournalEntry::Phase phase, std::optional<qint64> card)
{
    if (!holds(slot))
        return false;
    const std::optional<JournalEntry>& had = m_slots[slot];
    // With no card given, the old one stays only while the station is the same: a block at "PC5"
    // with card 42 keeps 42, but the same slot recorded for "PC6" gets 0.
    const qint64 cardNow = card.value_or(had && had->station == station ? had->card : 0);
    // The same block counted down, nothing else changed.
    const bool count = phase == JournalEntry::Phase::Running && had &&
                       had->phase == JournalEntry::Phase::Running && had->station == station;
    // had refers into m_slots, which put() overwrites, so the card and the count flag must be
    // worked out before this.
    put(slot, JournalEntry{slot, station, minutes, seconds, wrap, phase, m_clock.now(), cardNow});
    return save(count ? Change::Count : Change::Other);
}

bool BlockJournal::setPhase(int slot, JournalEntry::Phase phase)
{
    if (!holds(slot) || !m_slots[slot])
        return false;
    if (m_slots[slot]->phase == phase)
        return true;
    // The copy keeps its lastTick, unlike record(), which stamps the current time.
    JournalEntry changed = *m_slots[slot];
    changed.phase = phase;
    put(slot, changed);
    return save();
}

std::optional<JournalEntry> BlockJournal::entry(int slot) const
{
    if (!holds(slot))
        return std::nullopt;
    return m_slots[slot];
}

bool BlockJournal::forget(int slot)
{
    if (!holds(slot) || !m_slots[slot])
        return true;
    put(slot, std::nullopt);
    return save();
}

bool BlockJournal::replaceAll(const QList<JournalEntry>& entries)
{
    for (int slot = 0; slot < int(m_slots.size()); ++slot)
        put(slot, std::nullopt);
    // Entries for slots this board lacks are skipped, and one save at the end covers the whole
    // replacement.
    for (const JournalEntry& e : entries)
        if (holds(e.slot))
            put(e.slot, e);
    return save();
}

QList<JournalEntry> BlockJournal::entries() const
{
    QList<JournalEntry> out;
    for (const auto& e : m_slots)
        if (e)
            out.append(*e);
    return out;
}

std::optional<QString> BlockJournal::takeNewFailure()
{
    if (m_failure.isEmpty() || m_failureReported)
        return std::nullopt;
    // Stays set until note() sees a success, so later errors of the same run are not handed out.
    m_failureReported = true;
    return m_failure;
}

void BlockJournal::put(int slot, std::optional<JournalEntry> entry)
{
    // The line is built first, since the next statement moves the entry away. Both vectors change
    // only here, which keeps them in step.
    m_lines[slot] = entry ? entryLine(*entry) : QByteArray();
    m_slots[slot] = std::move(entry);
}

// What serialize() makes of entries() and the closes owed now, from the kept lines.
QByteArray BlockJournal::snapshot() const
{
    const bool cards =
        std::any_of(m_slots.begin(), m_slots.end(), [](const auto& e) { return e && e->card > 0; });
    QByteArray out = headerName + '\t' + QByteArray::number(cards ? version : 2) + "\r\n";
    qsizetype blocks = 0;
    for (const QByteArray& line : m_lines) {
        if (line.isEmpty())
            continue;
        out += line;
        ++blocks;
    }
    return out + closesAndEnd(m_owed ? m_owed() : QList<PendingClose>{}, blocks);
}

bool BlockJournal::save(Change change)
{
    if (!m_writer)
        return note(saveLocalFile(m_localPath, m_windowsPath, snapshot()));
    const qint64 now = m_clock.steadyMs();
    // With a submit at 10000 ms, a count at 10200 is held and one at 10500 goes out. Nothing is
    // queued for a held tick: any later submit carries it, because a snapshot holds the whole
    // state.
    if (change == Change::Count && m_lastSubmitMs && now - *m_lastSubmitMs < tickSaveGapMs) {
        m_unsaved = true;
    } else {
        m_writer->submit(snapshot());
        m_unsaved = false;
        m_lastSubmitMs = now;
    }
    // The result known here can be that of an earlier save; with none yet, the change counts as a
    // success.
    return note(m_writer->lastResult().value_or(IoResult::success()));
}

bool BlockJournal::note(const IoResult& r)
{
    if (r.ok()) {
        m_failure.clear();
        m_failureReported = false;
        return true;
    }
    m_failure = r.error;
    return false;
}

} // namespace quendrix
