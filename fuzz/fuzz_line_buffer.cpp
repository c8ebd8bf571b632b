// The line buffer: load any bytes, then get, put and add lines, save and
// load again. Checked against the line rules written out on their own: a
// file is its pieces between CR LF breaks, and a change touches one piece.

#include "FuzzSupport.h"
#include "LineBuffer.h"
#include "LocalFiles.h"

#include <QList>

using quendrix::LineBuffer;
using quendrix::fuzz::Input;

namespace {

const QByteArray crlf = QByteArrayLiteral("\r\n");

// The pieces between breaks: k breaks give k + 1 pieces, the last maybe empty.
QList<QByteArray> pieces(const QByteArray& bytes)
{
    QList<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype brk; (brk = bytes.indexOf(crlf, start)) >= 0; start = brk + 2)
        out << bytes.mid(start, brk - start);
    out << bytes.mid(start);
    return out;
}

bool hasLoneBreak(const QByteArray& bytes)
{
    QByteArray rest = bytes;
    rest.replace(crlf, QByteArray());
    return rest.contains('\r') || rest.contains('\n');
}

void checkLines(const LineBuffer& buffer)
{
    const QList<QByteArray> p = pieces(buffer.bytes());
    const int lines = int(p.size()) - (p.last().isEmpty() ? 1 : 0);
    FUZZ_CHECK(buffer.count() == lines);
    for (int i = 0; i < lines; ++i)
        FUZZ_CHECK(buffer.line(i) == LineBuffer::decode(p.at(i)));
    FUZZ_CHECK(buffer.line(lines).isEmpty());
    FUZZ_CHECK(buffer.line(-1).isEmpty());
}

quendrix::fuzz::ScratchFolder& scratch()
{
    static quendrix::fuzz::ScratchFolder folder("line-buffer");
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in(data, size);
    const QByteArray file = in.part();

    // Load: every lone CR or LF becomes CR LF, nothing else changes.
    LineBuffer buffer(file);
    QByteArray expected = file;
    expected.replace(crlf, "\n").replace('\r', '\n').replace("\n", crlf);
    FUZZ_CHECK(buffer.bytes() == expected);
    checkLines(buffer);
    FUZZ_CHECK(LineBuffer(buffer.bytes()).bytes() == buffer.bytes());

    while (!in.atEnd()) {
        const std::uint8_t what = in.byte() % 3;
        const int index = int(in.byte() % 16) - 2;
        const QByteArray textBytes = in.part();
        const QString text = LineBuffer::decode(textBytes);
        // Every byte of the code page reads back as itself.
        FUZZ_CHECK(LineBuffer::encode(text) == textBytes);
        const QByteArray before = buffer.bytes();
        QList<QByteArray> p = pieces(before);
        if (what == 0) {
            // Put: the piece at index is replaced, every other keeps its bytes;
            // the empty remainder after a final break may be put, nothing further.
            buffer.put(index, text);
            if (index >= 0 && index < p.size())
                p[index] = textBytes;
            FUZZ_CHECK(buffer.bytes() == p.join(crlf));
            if (index >= 0 && index < p.size() && !textBytes.contains('\r') &&
                !textBytes.contains('\n'))
                FUZZ_CHECK(buffer.line(index) == text);
        } else if (what == 1) {
            // Add: after a final break (or into nothing) the text and a break,
            // otherwise a break and the text.
            buffer.add(text);
            const bool afterBreak = before.isEmpty() || before.endsWith(crlf);
            FUZZ_CHECK(buffer.bytes() ==
                       (afterBreak ? before + textBytes + crlf : before + crlf + textBytes));
        } else {
            const QString got = buffer.line(index);
            FUZZ_CHECK(buffer.bytes() == before);
            const int lines = int(p.size()) - (p.last().isEmpty() ? 1 : 0);
            FUZZ_CHECK(got ==
                       (index >= 0 && index < lines ? LineBuffer::decode(p.at(index)) : QString()));
        }
        checkLines(buffer);
    }

    // Save and load again: the file holds the buffer byte for byte, and a
    // buffer with only CR LF breaks loads back unchanged.
    const QString path = scratch().filePath(QStringLiteral("lines.inf"));
    FUZZ_CHECK(quendrix::saveLocalFile(path, path, buffer.bytes()).ok());
    const quendrix::IoResult read = quendrix::readLocalFile(path, path);
    FUZZ_CHECK(read.ok() && read.data == buffer.bytes());
    if (!hasLoneBreak(buffer.bytes()))
        FUZZ_CHECK(LineBuffer(read.data).bytes() == buffer.bytes());
    return 0;
}
