#pragma once

#include "CommandProtocol.h"
#include "Paths.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace quendrix {

namespace win {
// A card number typed at the station, written there by the station's
// service and read by the counter; the counter's answer beside it. The
// counter may only rewrite files the service made (the command folder is
// the service's): the answer file and the card-working marker are made by
// the service at its start, and the counter writes them in place.
inline const QString cardRequestFile = commandFolder + QStringLiteral("\\card.inf");
inline const QString cardAnswerFile = commandFolder + QStringLiteral("\\cardAnswer.inf");
// "1" while the counter is in card working (the login screen asks for a
// card), anything else otherwise.
inline const QString cardWorkingFile = commandFolder + QStringLiteral("\\cards.inf");
inline const QString cardRequestTail = shareTail(cardRequestFile);
inline const QString cardAnswerTail = shareTail(cardAnswerFile);
inline const QString cardWorkingTail = shareTail(cardWorkingFile);
} // namespace win

// The two files of a card typed at a station, two lines each (CR LF):
//   card.inf:       the request's id, then "card NUMBER"
//   cardAnswer.inf: the same id, then the answer's word and its number
// The id (1 to 32 characters of 0-9 a-f, the service's choice) pairs an
// answer with its request, so an answer left from an earlier one is never
// taken for the next, and a request already answered is not handled again
// (the counter cannot remove it; the service does).
namespace card {

// Ended: the block the station's request opened was stopped at its
// customer's log-off (value: the minutes back on the card).
enum class Verdict { Opened, Unknown, UsedUp, InUse, Wait, Busy, Failed, Ended };

// A card typed at the login screen ("card NUMBER"), or, with opening set,
// the customer's own log-off ending the block that the request of that id
// opened ("ended OPENING").
struct Request {
    QString id;
    QString number; // as typed; the counter checks its form
    QString opening = {};
};
struct Answer {
    QString id;
    Verdict verdict = Verdict::Failed;
    int value = 0; // Opened: minutes; Wait: seconds
};

// Bounds what either side reads: anything longer is not ours.
inline constexpr int maxFileBytes = 256;

bool isRequestId(const QString& id);
QByteArray encode(const Request& r);
QByteArray encode(const Answer& a);
// The answer as the counter puts it into the service's answer file, which
// the service made with two empty lines.
QList<LinePut> answerLines(const Answer& a);
// What the service makes the answer file with.
inline const QByteArray emptyAnswer = QByteArrayLiteral("\r\n\r\n");
// nullopt for anything but the form above (the number itself is checked later).
std::optional<Request> parseRequest(const QByteArray& bytes);
std::optional<Answer> parseAnswer(const QByteArray& bytes);
QByteArray verdictWord(Verdict v);
// The marker's two contents.
inline const QByteArray markerOn = QByteArrayLiteral("1\r\n");
inline const QByteArray markerOff = QByteArrayLiteral("0\r\n");

} // namespace card
} // namespace quendrix
