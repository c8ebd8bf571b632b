/*
 * Turns card requests and answers into the two-line bytes of their files and back. Both parsers
 * start with the same strict split into two lines, then check the id and the second line, and give
 * nullopt at the first mismatch, so a file cut short is not taken for a message. One list of
 * verdict words serves both directions, which keeps writing and reading in step.
 */
#include "CardRequest.h"

#include <QList>
#include <QRegularExpression>

namespace quendrix::card {

namespace {
// Indexed by the value of Verdict, so the order must match the enum: Wait is 4 and gives "wait".
const QList<QByteArray> words{"opened", "unknown", "used-up", "in-use",
                              "wait",   "busy",    "failed",  "ended"};

// Exactly two lines, each ended by CR LF, nothing after.
std::optional<std::pair<QByteArray, QByteArray>> twoLines(const QByteArray& bytes)
{
    if (bytes.size() > maxFileBytes || !bytes.endsWith("\r\n"))
        return std::nullopt;
    // Only the last CR LF is dropped, so the first line still carries its CR: "ab\r\ncard 12\r\n"
    // splits into "ab\r" and "card 12".
    const QList<QByteArray> lines = bytes.chopped(2).split('\n');
    if (lines.size() != 2 || !lines[0].endsWith('\r'))
        return std::nullopt;
    return std::make_pair(lines[0].chopped(1), lines[1]);
}
} // namespace

bool isRequestId(const QString& id)
{
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{1,32}$"));
    return form.match(id).hasMatch();
}

QByteArray verdictWord(Verdict v)
{
    return words.at(int(v));
}

QByteArray encode(const Request& r)
{
    // A non-empty opening alone selects the "ended" form; the number is then left out.
    if (!r.opening.isEmpty())
        return r.id.toLatin1() + "\r\nended " + r.opening.toLatin1() + "\r\n";
    return r.id.toLatin1() + "\r\ncard " + r.number.toUtf8() + "\r\n";
}

QByteArray encode(const Answer& a)
{
    return a.id.toLatin1() + "\r\n" + verdictWord(a.verdict) + ' ' + QByteArray::number(a.value) +
           "\r\n";
}

QList<LinePut> answerLines(const Answer& a)
{
    // The same two lines as encode writes, without their CR LF.
    return {{0, a.id},
            {1, QString::fromLatin1(verdictWord(a.verdict) + ' ' + QByteArray::number(a.value))}};
}

std::optional<Request> parseRequest(const QByteArray& bytes)
{
    const auto lines = twoLines(bytes);
    if (!lines)
        return std::nullopt;
    const QString id = QString::fromLatin1(lines->first);
    if (!isRequestId(id))
        return std::nullopt;
    if (lines->second.startsWith("ended ")) {
        const QString opening = QString::fromLatin1(lines->second.mid(6));
        if (!isRequestId(opening))
            return std::nullopt;
        return Request{id, {}, opening};
    }
    if (!lines->second.startsWith("card "))
        return std::nullopt;
    // Whatever bytes follow are handed on as text; the counter refuses any
    // that are not a card number's.
    return Request{id, QString::fromUtf8(lines->second.mid(5))};
}

std::optional<Answer> parseAnswer(const QByteArray& bytes)
{
    const auto lines = twoLines(bytes);
    if (!lines)
        return std::nullopt;
    const QString id = QString::fromLatin1(lines->first);
    const QList<QByteArray> f = lines->second.split(' ');
    if (!isRequestId(id) || f.size() != 2 || !words.contains(f[0]))
        return std::nullopt;
    bool ok = false;
    const int value = f[1].toInt(&ok);
    // Writing the number back refuses other spellings that toInt accepts, such as "+5" or "007".
    if (!ok || value < 0 || f[1] != QByteArray::number(value))
        return std::nullopt;
    // indexOf cannot give -1 here, since contains has already found the word.
    return Answer{id, Verdict(words.indexOf(f[0])), value};
}

} // namespace quendrix::card
