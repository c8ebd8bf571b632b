#pragma once

#include <QByteArray>
#include <QString>

namespace quendrix {

// A small text file held whole in memory: Windows-1256 bytes, CR LF breaks.
// The bytes are kept as they were read so that lines nobody touches are
// written back unchanged; text is converted only in line() and put()/add().
class LineBuffer {
public:
    explicit LineBuffer(QByteArray initialBytes = {});
    static LineBuffer fromText(const QString& text);

    // Replaces the whole buffer, turning every lone CR or LF into CR LF.
    void load(const QByteArray& fileBytes);
    const QByteArray& bytes() const { return m_bytes; }

    int count() const;
    QString line(int index) const;
    // Replaces line index; index == count() appends after a final break (or
    // into an empty buffer) with no break after it; any further index is ignored.
    void put(int index, const QString& text);
    void add(const QString& text);
    QStringList lines() const;

    static QByteArray encode(const QString& text);
    static QString decode(const QByteArray& bytes);

private:
    // Byte offset and length of line index, or {-1, 0} when it does not exist.
    std::pair<qsizetype, qsizetype> span(int index) const;
    bool endsWithBreak() const { return m_bytes.endsWith("\r\n"); }

    QByteArray m_bytes;
};

} // namespace quendrix
