#include "CommandFile.h"

#include "LineBuffer.h"
#include "Paths.h"
#include "ServerTexts.h"
#include "Share.h"

namespace quendrix {

namespace {
QString unsafeNameError(const QString& stationName)
{
    return notAComputerNameText.arg(stationName);
}
} // namespace

QString CommandFile::path(const QString& stationName)
{
    return stationPath(stationName, win::commandFileTail);
}

IoResult CommandFile::run(Share& share, const QString& stationName, const QList<LinePut>& puts)
{
    if (!isPathSafeName(stationName))
        return IoResult::failure(unsafeNameError(stationName));
    // In place: the station's own lines (its orders, cleared as it carries
    // them out) are never written back from an older read.
    return share.putLines(path(stationName), puts);
}

IoResult CommandFile::closeIfOpen(Share& share, const QString& stationName)
{
    if (!isPathSafeName(stationName))
        return IoResult::failure(unsafeNameError(stationName));
    // The opening being undone ended unknown and may still land: a "0" read
    // before it has landed (or can no longer land) would call a station
    // about to open "never opened", and leave it open with nothing booked.
    IoResult settled = share.settleEarlierWrites(path(stationName));
    if (!settled.ok()) {
        settled.status = IoResult::Status::Failed;
        return settled;
    }
    IoResult loaded = share.read(path(stationName));
    if (!loaded.ok()) {
        loaded.status = IoResult::Status::Failed;
        return loaded;
    }
    LineBuffer buffer;
    buffer.load(loaded.data);
    if (buffer.line(command::openFlagLine).trimmed() != command::on)
        return IoResult::success("0");
    if (jobDeadlinePassed())
        return IoResult::failure(fileCreateError(path(stationName), noAnswerText()));
    IoResult saved = share.putLines(path(stationName), command::closeStation());
    if (saved.ok())
        saved.data = "1";
    return saved;
}

IoResult CommandFile::endBlock(Share& share, const QString& stationName, bool timeUsedUp,
                               std::atomic<bool>& flagWritten)
{
    const IoResult flag = run(share, stationName, command::closeStation());
    if (!flag.ok())
        return flag;
    flagWritten = true;
    if (!timeUsedUp)
        return flag;
    return run(share, stationName, command::timeUsedUp());
}

} // namespace quendrix
