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
    IoResult loaded = share.read(path(stationName));
    if (!loaded.ok()) {
        // Nothing was written, whatever became of the read.
        loaded.status = IoResult::Status::Failed;
        return loaded;
    }
    // The read took the job's whole time: the save would come after the
    // station was already told "no answer", so it is not made at all.
    if (jobDeadlinePassed())
        return IoResult::failure(fileCreateError(path(stationName), noAnswerText()));
    LineBuffer buffer;
    buffer.load(loaded.data);
    for (const LinePut& put : puts)
        buffer.put(put.index, put.text);
    // The path is formed again for the save, as for the load.
    return share.write(path(stationName), buffer.bytes());
}

IoResult CommandFile::closeIfOpen(Share& share, const QString& stationName)
{
    if (!isPathSafeName(stationName))
        return IoResult::failure(unsafeNameError(stationName));
    IoResult loaded = share.read(path(stationName));
    if (!loaded.ok()) {
        loaded.status = IoResult::Status::Failed;
        return loaded;
    }
    LineBuffer buffer;
    buffer.load(loaded.data);
    if (buffer.line(openFlagLine).trimmed() != QLatin1String("1"))
        return IoResult::success("0");
    if (jobDeadlinePassed())
        return IoResult::failure(fileCreateError(path(stationName), noAnswerText()));
    buffer.put(openFlagLine, QStringLiteral("0"));
    IoResult saved = share.write(path(stationName), buffer.bytes());
    if (saved.ok())
        saved.data = "1";
    return saved;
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
