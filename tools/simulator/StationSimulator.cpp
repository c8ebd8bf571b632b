/*
 * Plays the client's side of one station folder. start() makes the folder and the marker; each
 * poll() then restores a missing marker and compares the command file with the lines kept from the
 * last good read. stop() removes the marker, and a later poll() would write it again, so polling
 * must end first.
 */
#include "StationSimulator.h"

#include "CommandProtocol.h"
#include "LineBuffer.h"
#include "LocalFiles.h"
#include "Paths.h"
#include "SetupTree.h"

#include <QFile>

namespace quendrix::setup {

namespace {
QString lineMeaning(int line)
{
    switch (line) {
    case command::closeLine:
        return QStringLiteral("close order");
    case command::shutDownLine:
        return QStringLiteral("shut-down order");
    case command::logOffLine:
        return QStringLiteral("log-off order");
    case command::openFlagLine:
        return QStringLiteral("open flag");
    case command::secondsLine:
        return QStringLiteral("seconds left");
    case command::minutesLine:
        return QStringLiteral("minutes left");
    default:
        return QStringLiteral("unused");
    }
}
} // namespace

StationSimulator::StationSimulator(QString netRoot, QString stationName)
    : m_netRoot(std::move(netRoot))
    , m_name(std::move(stationName))
{
}

QString StationSimulator::markerPath() const
{
    return stationLocalPath(m_netRoot, m_name, win::markerFile);
}

QString StationSimulator::commandPath() const
{
    return stationLocalPath(m_netRoot, m_name, win::commandFile);
}

Result<> StationSimulator::start()
{
    if (Result<> made = createStationFolder(m_netRoot, m_name); !made)
        return made;
    const IoResult r = saveLocalFile(markerPath(), markerPath(), command::markerBytes);
    if (!r.ok())
        return fail(r.error);
    return {};
}

QStringList StationSimulator::poll()
{
    QStringList changes;
    if (!QFile::exists(markerPath())) {
        const IoResult saved = saveLocalFile(markerPath(), markerPath(), command::markerBytes);
        changes << (saved.ok() ? QStringLiteral("%1: connection marker written again").arg(m_name)
                               : QStringLiteral("%1: %2").arg(m_name, saved.error));
    }
    const IoResult r = readLocalFile(commandPath(), commandPath());
    if (!r.ok()) {
        // Reported once per run of failed reads, not at every poll. m_lines stays untouched, so
        // the next good read is compared with the last good one.
        if (!m_unreadable)
            changes << QStringLiteral("%1: %2").arg(m_name, r.error);
        m_unreadable = true;
        return changes;
    }
    m_unreadable = false;
    LineBuffer buffer;
    buffer.load(r.data);
    const QStringList lines = buffer.lines();
    // The first good read has nothing to be compared with, so the whole file goes out as one text.
    if (!m_seen) {
        m_seen = true;
        m_lines = lines;
        changes << QStringLiteral("%1: command file: %2").arg(m_name, lines.join(QLatin1Char(' ')));
        return changes;
    }
    // value(i) gives an empty string past the end, so the longer list sets the range: going from 3
    // lines to 5 compares indexes 3 and 4 with "".
    const qsizetype count = std::max(lines.size(), m_lines.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString before = m_lines.value(i);
        const QString after = lines.value(i);
        // The last three texts go in with one arg() call, so a %1 inside the file's lines is not
        // taken for a placeholder.
        if (before != after)
            changes << QStringLiteral("%1: line %2 (%3): \"%4\" -> \"%5\"")
                           .arg(m_name)
                           .arg(i)
                           .arg(lineMeaning(int(i)), before, after);
    }
    m_lines = lines;
    return changes;
}

void StationSimulator::stop()
{
    QFile::remove(markerPath());
}

} // namespace quendrix::setup
