/*
 * Keeps a text file as one run of bytes and finds its lines by searching for CR LF each time, with
 * no index to keep in step. load brings every break to that form, which count, span and
 * endsWithBreak rely on. line and put go through span to reach a line's bytes, and only the text
 * passing through them or add is converted.
 */
#include "LineBuffer.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace quendrix {

namespace {
const char* const kCodePage = "windows-1256";
} // namespace

LineBuffer::LineBuffer(QByteArray initialBytes)
{
    load(initialBytes);
}

LineBuffer LineBuffer::fromText(const QString& text)
{
    return LineBuffer(encode(text));
}

QByteArray LineBuffer::encode(const QString& text)
{
    QStringEncoder encoder(kCodePage);
    // Without a converter for the code page, Latin-1 stands in here and in decode alike, so the
    // bytes of a line that is read and put back stay the same.
    if (!encoder.isValid())
        return text.toLatin1();
    return encoder.encode(text);
}

QString LineBuffer::decode(const QByteArray& bytes)
{
    QStringDecoder decoder(kCodePage);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

void LineBuffer::load(const QByteArray& fileBytes)
{
    QByteArray out;
    out.reserve(fileBytes.size() + 16);
    for (qsizetype i = 0; i < fileBytes.size(); ++i) {
        const char c = fileBytes.at(i);
        if (c == '\r') {
            out.append("\r\n");
            // The LF of a pair is skipped, or one CR LF would become two breaks and add an empty
            // line.
            if (i + 1 < fileBytes.size() && fileBytes.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            out.append("\r\n");
        } else {
            out.append(c);
        }
    }
    m_bytes = std::move(out);
}

int LineBuffer::count() const
{
    if (m_bytes.isEmpty())
        return 0;
    const int breaks = int(m_bytes.count("\r\n"));
    // "a", CR LF, "b" has one break and two lines; with a final break it has two breaks and still
    // two lines.
    return endsWithBreak() ? breaks : breaks + 1;
}

std::pair<qsizetype, qsizetype> LineBuffer::span(int index) const
{
    if (index < 0)
        return {-1, 0};
    qsizetype start = 0;
    for (int i = 0; i < index; ++i) {
        const qsizetype brk = m_bytes.indexOf("\r\n", start);
        if (brk < 0)
            return {-1, 0};
        start = brk + 2;
    }
    if (start >= m_bytes.size())
        return {-1, 0}; // the empty remainder after a final break is not a line
    const qsizetype brk = m_bytes.indexOf("\r\n", start);
    return {start, (brk < 0 ? m_bytes.size() : brk) - start};
}

QString LineBuffer::line(int index) const
{
    const auto [start, length] = span(index);
    if (start < 0)
        return {};
    return decode(m_bytes.mid(start, length));
}

QStringList LineBuffer::lines() const
{
    QStringList out;
    for (int i = 0, n = count(); i < n; ++i)
        out << line(i);
    return out;
}

// text must hold no line break: it goes in as it is, and a break would shift the index of every
// line after it.
void LineBuffer::put(int index, const QString& text)
{
    const auto [start, length] = span(index);
    if (start >= 0) {
        m_bytes.replace(start, length, encode(text));
        return;
    }
    if (index == count() && (m_bytes.isEmpty() || endsWithBreak()))
        m_bytes.append(encode(text));
}

// Keeps the file's way of ending: after a final break the new line gets its own break, otherwise
// the break goes before it and the file still ends without one.
void LineBuffer::add(const QString& text)
{
    if (m_bytes.isEmpty() || endsWithBreak()) {
        m_bytes.append(encode(text));
        m_bytes.append("\r\n");
    } else {
        m_bytes.append("\r\n");
        m_bytes.append(encode(text));
    }
}

} // namespace quendrix
