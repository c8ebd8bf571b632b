#include "Share.h"

#include "LineBuffer.h"
#include "PlatformTexts.h"

namespace quendrix {

inplace::Puts Share::encoded(const QList<LinePut>& puts)
{
    inplace::Puts out;
    out.reserve(std::size_t(puts.size()));
    for (const LinePut& put : puts)
        out.push_back({put.index, LineBuffer::encode(put.text).toStdString()});
    return out;
}

IoResult Share::putLines(const QString& uncPath, const QList<LinePut>& puts)
{
    const inplace::Puts bytePuts = encoded(puts);
    for (int attempt = 0; attempt < inplace::maxAttempts; ++attempt) {
        IoResult loaded = read(uncPath);
        if (!loaded.ok()) {
            // Nothing was written, whatever became of the read.
            loaded.status = IoResult::Status::Failed;
            return loaded;
        }
        const inplace::Edit edit = inplace::editOf(loaded.data.toStdString(), bytePuts);
        if (!edit.changes())
            return IoResult::success();
        // The read took the job's whole time: the write would come after the
        // station was already told "no answer", so it is not made at all.
        if (jobDeadlinePassed())
            return IoResult::failure(fileCreateError(uncPath, noAnswerText()));
        bool headChanged = false;
        IoResult saved = replaceTail(uncPath, QByteArray::fromStdString(edit.head),
                                     QByteArray::fromStdString(edit.tail), &headChanged);
        if (!headChanged)
            return saved;
    }
    return IoResult::failure(fileCreateError(uncPath, fileKeptChangingText));
}

} // namespace quendrix
