/*
 * Carries one card request at a time to the counter and back through files in one folder. A
 * request is written under a fresh id, then a poll timer reads the answer file until an answer
 * with that id turns up, or a deadline withdraws the request. Both ways end in finish, which frees
 * the door for the next request. The id of a request answered as opened is kept, and a later end
 * request names it. Openings and endings share m_id, m_ending and both timers, so the two kinds
 * must not overlap.
 */
#include "CardDoor.h"

#include "CardRequest.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStringDecoder>

namespace quendrix::station {

namespace {
// The result has a fixed width of 16 hex digits, padded on the left: 255 becomes 00000000000000ff.
QString newRequestId()
{
    return QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
}

bool isLineText(const QByteArray& bytes)
{
    if (bytes.isEmpty() || bytes.size() > CardDoor::maxNumberBytes)
        return false;
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and so below 0x20, and valid
        // UTF-8 beyond ASCII would be refused as control characters.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7f)
            return false;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    return !utf8.hasError() && !text.contains(QChar::ReplacementCharacter);
}

QByteArray answerLine(const card::Answer& a)
{
    using V = card::Verdict;
    switch (a.verdict) {
    case V::Opened:
        return "opened " + QByteArray::number(a.value);
    case V::Wait:
        return "wait " + QByteArray::number(a.value);
    case V::Ended:
        return "ended " + QByteArray::number(a.value);
    default:
        return card::verdictWord(a.verdict);
    }
}
} // namespace

CardDoor::CardDoor(QString commandFolder, int timeoutMs, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(commandFolder))
    , m_timeoutMs(timeoutMs)
{
    m_poll.setInterval(answerPollMs);
    m_deadline.setSingleShot(true);
    connect(&m_poll, &QTimer::timeout, this, &CardDoor::checkAnswer);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        // Not taken in time: withdrawn, unless the counter took it meanwhile.
        QFile::remove(file(win::cardRequestFile));
        finish("no-answer");
    });
}

QString CardDoor::file(const QString& windowsPath) const
{
    // Only what follows the last backslash counts: C:\A\B.TXT becomes B.TXT in the command folder.
    return m_folder + u'/' + windowsPath.section(u'\\', -1);
}

QString CardDoor::prepare()
{
    const auto groupRw =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup;
    for (const auto& [windowsPath, bytes] : {std::pair{win::cardAnswerFile, card::emptyAnswer},
                                             std::pair{win::cardWorkingFile, card::markerOff}}) {
        const QString path = file(windowsPath);
        QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isFile()))
            return QStringLiteral("%1 is not a plain file").arg(path);
        QFile f(path);
        // NewOnly makes the open fail if the file has appeared since the check above. A file that
        // was already there keeps its content and only has its modes set.
        if (!info.exists() &&
            (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly) || f.write(bytes) != bytes.size()))
            return QStringLiteral("%1: %2").arg(path, f.errorString());
        f.close();
        if (!QFile::setPermissions(path, groupRw))
            return QStringLiteral("%1: the file modes cannot be set").arg(path);
    }
    return {};
}

bool CardDoor::cardWorking() const
{
    QFile f(file(win::cardWorkingFile));
    return f.open(QIODevice::ReadOnly) && f.read(card::markerOn.size()) == card::markerOn;
}

void CardDoor::ask(const QByteArray& number, Reply reply)
{
    if (!m_id.isEmpty()) {
        reply("busy");
        return;
    }
    if (!isLineText(number)) {
        emit logLine(QStringLiteral("card number refused at the station: not a line of text"));
        reply("unknown");
        return;
    }
    // The id pairs the answer with this request only.
    const QString id = newRequestId();
    // m_id is set only once the write has succeeded, so a failed write leaves the door free for
    // the next call.
    if (!writeRequest(card::Request{id, QString::fromUtf8(number)})) {
        reply("failed");
        return;
    }
    m_id = id;
    m_ending = false;
    m_reply = std::move(reply);
    m_poll.start();
    m_deadline.start(m_timeoutMs);
}

void CardDoor::endUse()
{
    if (m_opened.isEmpty() || !m_id.isEmpty())
        return;
    const QString id = newRequestId();
    if (!writeRequest(card::Request{id, {}, m_opened}))
        return; // tried again at the next call
    emit logLine(QStringLiteral("the customer's session ended: asking the counter to end the "
                                "card's block"));
    m_id = id;
    m_ending = true;
    m_poll.start();
    m_deadline.start(m_timeoutMs);
}

bool CardDoor::writeRequest(const card::Request& request)
{
    // Whole or not at all, for the counter's group to read.
    QSaveFile out(file(win::cardRequestFile));
    const QByteArray bytes = card::encode(request);
    // The modes go on the temporary file before commit renames it into place, so the request
    // appears complete and already readable by the group.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() ||
        !out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup) ||
        !out.commit()) {
        emit logLine(QStringLiteral("card request not written: ") + out.errorString());
        return false;
    }
    return true;
}

void CardDoor::checkAnswer()
{
    QFile in(file(win::cardAnswerFile));
    if (!in.open(QIODevice::ReadOnly))
        return;
    // Reads one byte past the limit, so an overlong file reaches the parser as overlong instead of
    // cut to fit.
    const std::optional<card::Answer> a = card::parseAnswer(in.read(card::maxFileBytes + 1));
    in.close();
    // Another request's answer, or one not yet whole: wait for ours.
    if (!a || a->id != m_id)
        return;
    // Answered: the request goes (the counter cannot remove it).
    QFile::remove(file(win::cardRequestFile));
    if (m_ending) {
        // Ended, or not the counter's to end (stopped already): over either way.
        m_opened.clear();
        finish(answerLine(*a));
        return;
    }
    if (a->verdict == card::Verdict::Opened) {
        // Set before the hook runs, so holdsUse is already true inside it. m_id is still set as
        // well, so a call to ask from the hook gets "busy".
        m_opened = m_id;
        if (m_beforeOpened)
            m_beforeOpened();
    }
    finish(answerLine(*a));
}

void CardDoor::finish(const QByteArray& line)
{
    // The state is cleared before the reply runs, because the reply may call ask again. m_opened
    // is left alone: after an end request that timed out it still holds the id, which lets endUse
    // try again.
    m_poll.stop();
    m_deadline.stop();
    m_id.clear();
    m_ending = false;
    emit logLine(QStringLiteral("card answer: ") + QString::fromLatin1(line));
    if (Reply reply = std::exchange(m_reply, nullptr))
        reply(line);
}

} // namespace quendrix::station
