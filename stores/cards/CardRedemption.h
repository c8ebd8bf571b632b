#pragma once

#include "CardDatabase.h"
#include "CardTypes.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class QSqlQuery;

namespace quendrix {

// The stored states of a card (column Used), Arabic like every stored word;
// the windows show them through shownCardStateText.
inline const QString inUseCardText = QStringLiteral("قيد الاستخدام");
inline const QString usedUpCardText = QStringLiteral("مستهلكة");
QString shownCardStateText(const QString& stored);

// Whether text can be a card number at all: ASCII digits and capital letters
// in the card number's order, at most the column's 20 characters. Anything
// else (control characters, other scripts, over-long input) is refused
// before it comes near the table.
bool isCardNumberForm(const QString& text);

// A card taken for a station: the counter opens that station for minutes of kind.
struct CardClaim {
    enum class Outcome { Claimed, Unknown, UsedUp, InUse, Failed };
    Outcome outcome = Outcome::Failed;
    qint64 card = 0; // the card's Auto
    int minutes = 0;
    CardKind kind = CardKind::Games;
    QString error; // Failed: the database's reason
};

// A card a station holds, as its row in CardSessions says.
struct CardSession {
    qint64 card = 0;
    QString station;
    int slot = 0;
    bool opened = false; // the station confirmed its opening
    int minutes = 0;     // ReminTime: what the card held when the use began
    CardKind kind = CardKind::Games;
    QString request = {}; // the id of the station's request that opened it

    bool operator==(const CardSession&) const = default;
};

// The counter's side of a card's use, each step one transaction on the card
// table: claim (unused with minutes left -> in use, held by a station),
// opened (the station confirmed), giveBack (the minutes left back on the
// card, unused or used up, no longer held) and cancel (a use that never
// opened the station: the card as it was before). ReminTime is only written
// at the end, so a counter that stops mid-use finds on the card the minutes
// the use began with and in the journal how far it got.
class CardRedemption {
public:
    explicit CardRedemption(DrivePaths drive, int busyTimeoutMs = 2000);

    QString open();
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }

    // now: its text form goes into UseFirstTime at the card's first use;
    // request: the id of the station's request, kept with the session.
    CardClaim claim(const QString& number, const QString& station, int slot, const QDateTime& now,
                    const QString& request = {});
    QString opened(qint64 card);
    // The use ends at `at`: the card keeps minutesLeft (never more than it
    // held) and the use is written down for the reports, both or neither.
    QString giveBack(qint64 card, int minutesLeft, const QDateTime& at);
    QString cancel(qint64 card);
    // Every card held now, in Auto order; nullopt with error set on failure.
    std::optional<QList<CardSession>> sessions(QString* error = nullptr);

    // UseFirstTime's text form: the local date and time, to the second.
    static QString useTimeText(const QDateTime& at);

private:
    struct Found;
    struct Holder {
        QString station;
        int slot = 0;
        QDateTime now;
        QString request;
    };
    template <typename Body> QString inTransaction(Body&& body);
    static std::optional<CardClaim::Outcome> refusal(const Found& found);
    static QString take(QSqlQuery& q, const Found& found, const Holder& by);

    DrivePaths m_drive;
    int m_busyTimeoutMs;
    CardDatabase m_db;
};

} // namespace quendrix
