#pragma once

#include "CardRequest.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace quendrix::station {

// The station's side of a card typed at the login screen: the number goes
// into the request file of the station's own command folder, which the
// counter reads; the counter's answer comes back in the answer file beside
// it, paired by the request's id, and the request goes. One card at a time:
// the login screen asks for one.
//
// Answers to the PAM module, one line each: "opened MINUTES", "unknown",
// "used-up", "in-use", "wait SECONDS", "busy", "failed", "no-answer".
class CardDoor : public QObject {
    Q_OBJECT
public:
    static constexpr int defaultTimeoutMs = 15000;
    static constexpr int answerPollMs = 50;
    // Longer than any card number: the counter refuses what is not one.
    static constexpr int maxNumberBytes = 64;
    using Reply = std::function<void(const QByteArray& line)>;

    explicit CardDoor(QString commandFolder, int timeoutMs = defaultTimeoutMs,
                      QObject* parent = nullptr);

    // Makes the answer file and the card-working marker the counter
    // rewrites in place, unless they are there: readable and writable by
    // the folder's group (the counter's account). The error text, or empty.
    QString prepare();
    // The counter is in card working: its marker says "1".
    bool cardWorking() const;
    // reply is called exactly once, here or later. Bytes that cannot be a
    // line of text (control characters, invalid UTF-8, too long) are
    // refused here, and nothing is written.
    void ask(const QByteArray& number, Reply reply);
    // The customer's session ended while the block a card opened here runs:
    // asks the counter to end that block (the request names the id of the
    // one that opened it) so the minutes left go back on the card. Once per
    // opening; tried again at the next call when the counter did not answer
    // in time. Nothing when no card opened this station, or a request waits.
    void endUse();
    // Whether a card opened the block that runs here (as far as this
    // service heard), so its end is the counter's to be told of.
    bool holdsUse() const { return !m_opened.isEmpty(); }
    // The station locked: the block the card opened is over.
    void useOver() { m_opened.clear(); }
    // Called after an "opened" answer, before the module hears it: the
    // service reads its command file first, so the login that follows finds
    // the station open.
    void setBeforeOpened(std::function<void()> hook) { m_beforeOpened = std::move(hook); }

signals:
    void logLine(const QString& line);

private:
    void checkAnswer();
    void finish(const QByteArray& line);
    QString file(const QString& windowsPath) const;
    // Writes the request whole for the counter's group; false (logged) when not.
    bool writeRequest(const card::Request& request);

    QString m_folder;
    int m_timeoutMs;
    QTimer m_poll;
    QTimer m_deadline;
    QString m_id;          // the request waiting, empty when none
    bool m_ending = false; // that request is the end of m_opened's block
    QString m_opened;      // the id of the request whose card opened the block running
    Reply m_reply;
    std::function<void()> m_beforeOpened;
};

} // namespace quendrix::station
