#include "CommandFile.h"

#include "LineBuffer.h"
#include "Paths.h"
#include "Share.h"
#include "StationPool.h"

#include <QTimer>

namespace quendrix {

namespace {
const QString kTickKey = QStringLiteral("tick");

QString unsafeNameError(const QString& stationName)
{
    return QStringLiteral("\"%1\" is not a computer name").arg(stationName);
}
} // namespace

CommandFile::CommandFile(StationPool& pool)
    : m_pool(pool)
{
}

QString CommandFile::path(const QString& stationName)
{
    return stationPath(stationName, win::commandFileTail);
}

IoResult CommandFile::run(Share& share, const QString& stationName, const QList<LinePut>& puts)
{
    if (!isPathSafeName(stationName))
        return IoResult::failure(unsafeNameError(stationName));
    const IoResult loaded = share.read(path(stationName));
    if (!loaded.ok())
        return loaded;
    LineBuffer buffer;
    buffer.load(loaded.data);
    for (const LinePut& put : puts)
        buffer.put(put.index, put.text);
    // The path is formed again for the save, as for the load.
    return share.write(path(stationName), buffer.bytes());
}

void CommandFile::update(const QString& stationName, QList<LinePut> puts, StationQueue::Done done)
{
    submit(stationName, std::move(puts), std::move(done), {});
}

void CommandFile::updateTick(const QString& stationName, const QString& seconds,
                             const QString& minutes, StationQueue::Done done)
{
    submit(stationName, {{secondsLine, seconds}, {minutesLine, minutes}}, std::move(done),
           kTickKey);
}

void CommandFile::submit(const QString& stationName, QList<LinePut> puts, StationQueue::Done done,
                         const QString& replaceKey)
{
    if (!isPathSafeName(stationName)) {
        // No queue, no thread, no path for such a name; the answer still comes
        // later, like every other answer, so callers have one path.
        QTimer::singleShot(0, &m_pool, [done = std::move(done), stationName] {
            if (done)
                done(IoResult::failure(unsafeNameError(stationName)));
        });
        return;
    }
    m_pool.queue(stationName)
        .submit([stationName,
                 puts = std::move(puts)](Share& share) { return run(share, stationName, puts); },
                std::move(done), replaceKey);
}

} // namespace quendrix
