/*
 * Lends cards to stations and takes them back, keeping each card's row and its session row in
 * step. claim() marks a free card in use and adds the session, opened() flags that session, and
 * giveBack() or cancel() removes it: the first stores the minutes left and records the use, the
 * second undoes the claim. These writes run through inTransaction(), so the changes of one call
 * are kept together or not at all. open() has to succeed first, or the calls that reach the table
 * answer with closedDatasetText.
 */
#include "CardRedemption.h"

#include "PlatformTexts.h"
#include "ServerTexts.h"
#include "UsageKind.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace quendrix {

namespace {
// Callers read an empty text as success, so the general error text stands in when the database
// gives none.
QString errorOf(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// A word that is neither kind gives nothing: refusal() then treats the card as used up, while
// sessions() lists it as Games.
std::optional<CardKind> kindOf(const QString& stored)
{
    if (stored == usageKindText(CardKind::Games))
        return CardKind::Games;
    if (stored == usageKindText(CardKind::Internet))
        return CardKind::Internet;
    return std::nullopt;
}
} // namespace

QString shownCardStateText(const QString& stored)
{
    if (stored == unusedCardText)
        return cardUnusedShownText;
    if (stored == inUseCardText)
        return cardInUseShownText;
    if (stored == usedUpCardText)
        return cardUsedUpShownText;
    return stored;
}

// "12QX57B1G" fits, and lower-case letters do not. The longest number of this form has 19
// characters, within the 20 that the Num column allows.
bool isCardNumberForm(const QString& text)
{
    // Auto, two letters, the drawn number, a letter, the category digit, the kind.
    static const QRegularExpression form(
        QStringLiteral("^[1-9][0-9]{0,9}[A-Z]{2}[0-9]{1,4}[A-Z][1-4][GI]$"));
    return text.size() <= 20 && form.match(text).hasMatch();
}

CardRedemption::CardRedemption(DrivePaths drive, int busyTimeoutMs)
    : m_drive(std::move(drive))
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

// Opening for writing also upgrades an older layout, so the session and history tables used below
// are there.
QString CardRedemption::open()
{
    return m_db.open(m_drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite,
                     m_busyTimeoutMs);
}

// Local time to the second: 19 characters, which fits the 20 of UseFirstTime.
QString CardRedemption::useTimeText(const QDateTime& at)
{
    return at.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Runs the body between BEGIN and COMMIT. An empty text from the body commits, and any other text
// rolls back and is returned to the caller.
template <typename Body> QString CardRedemption::inTransaction(Body&& body)
{
    if (!isOpen())
        return closedDatasetText;
    QSqlQuery q(m_db.db());
    // IMMEDIATE: two stations asking for one card are served one after the other.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return errorOf(q);
    QString error = body(q);
    if (error.isEmpty() && !q.exec(QStringLiteral("COMMIT")))
        error = errorOf(q);
    if (!error.isEmpty()) {
        // A failed COMMIT can leave the transaction open, and the next BEGIN on this connection
        // would then fail, so that case is rolled back too.
        QSqlQuery rollback(m_db.db());
        rollback.exec(QStringLiteral("ROLLBACK"));
    }
    return error;
}

// The card's row as a claim reads it, in the claim's transaction.
struct CardRedemption::Found {
    qint64 card = 0;
    QString used;
    // A NULL ReminTime reads as 0, so such a card is refused.
    int minutes = 0;
    std::optional<CardKind> kind;
    // True when UseFirstTime is NULL or empty.
    bool firstUse = false;
    bool held = false;
};

// Why the card cannot be taken, or nothing when it can.
std::optional<CardClaim::Outcome> CardRedemption::refusal(const Found& f)
{
    // Either sign is enough, the session row or the stored word. This is tested before the
    // minutes, so a held card is reported as in use whatever it has left.
    if (f.held || f.used == inUseCardText)
        return CardClaim::Outcome::InUse;
    if (f.used == usedUpCardText || f.minutes <= 0 || !f.kind)
        return CardClaim::Outcome::UsedUp;
    return std::nullopt;
}

// Expects a card that refusal() let through. Auto is the primary key of CardSessions, so a second
// session for the same card fails at the INSERT, and the transaction then takes back the UPDATE as
// well.
QString CardRedemption::take(QSqlQuery& q, const Found& f, const Holder& by)
{
    q.prepare(f.firstUse ? QStringLiteral("UPDATE Card SET Used = ?, UseFirstTime = ? "
                                          "WHERE Auto = ?")
                         : QStringLiteral("UPDATE Card SET Used = ? WHERE Auto = ?"));
    q.addBindValue(inUseCardText);
    if (f.firstUse)
        q.addBindValue(useTimeText(by.now));
    q.addBindValue(f.card);
    if (!q.exec())
        return errorOf(q);
    q.prepare(QStringLiteral("INSERT INTO CardSessions (Auto, Station, Slot, Since, FirstUse, "
                             "Request) VALUES (?, ?, ?, ?, ?, ?)"));
    q.addBindValue(f.card);
    q.addBindValue(by.station);
    q.addBindValue(by.slot);
    q.addBindValue(by.now.toUTC().toString(Qt::ISODateWithMs));
    // Kept so that cancel() knows whether to clear UseFirstTime.
    q.addBindValue(f.firstUse ? 1 : 0);
    // Never NULL: a claim that no request made keeps an empty id.
    q.addBindValue(by.request.isEmpty() ? QStringLiteral("") : by.request);
    return q.exec() ? QString() : errorOf(q);
}

// A refusal is an outcome and not an error: the body returns an empty text with refused set, and
// only a database failure ends as Failed. Text without the form of a card number is answered as
// Unknown before the database is touched.
CardClaim CardRedemption::claim(const QString& number, const QString& station, int slot,
                                const QDateTime& now, const QString& request)
{
    CardClaim c;
    if (!isCardNumberForm(number)) {
        c.outcome = CardClaim::Outcome::Unknown;
        return c;
    }
    // Set when the card was refused: nothing is written, the transaction ends empty.
    std::optional<CardClaim::Outcome> refused;
    c.error = inTransaction([&](QSqlQuery& q) -> QString {
        q.prepare(QStringLiteral("SELECT Auto, Used, ReminTime, Kind, UseFirstTime, "
                                 "(SELECT COUNT(*) FROM CardSessions s WHERE s.Auto = Card.Auto) "
                                 "FROM Card WHERE Num = ?"));
        q.addBindValue(number);
        if (!q.exec())
            return errorOf(q);
        if (!q.next()) {
            refused = CardClaim::Outcome::Unknown;
            return {};
        }
        const Found f{
            q.value(0).toLongLong(),       q.value(1).toString(),           q.value(2).toInt(),
            kindOf(q.value(3).toString()), q.value(4).toString().isEmpty(), q.value(5).toInt() > 0};
        // The values are already copied into f, so the read is released before take() reuses the
        // query for its writes.
        q.finish();
        if ((refused = refusal(f)))
            return {};
        c.card = f.card;
        c.minutes = f.minutes;
        c.kind = *f.kind;
        return take(q, f, {station, slot, now, request});
    });
    if (!c.error.isEmpty())
        c.outcome = CardClaim::Outcome::Failed;
    else
        c.outcome = refused.value_or(CardClaim::Outcome::Claimed);
    // The body may have filled these in before its INSERT or the COMMIT failed, and a claim that
    // was rolled back must not report a card or minutes.
    if (c.outcome != CardClaim::Outcome::Claimed) {
        c.card = 0;
        c.minutes = 0;
    }
    return c;
}

// If the session has already ended, no row matches and the call still succeeds.
QString CardRedemption::opened(qint64 card)
{
    return inTransaction([&](QSqlQuery& q) -> QString {
        q.prepare(QStringLiteral("UPDATE CardSessions SET Opened = 1 WHERE Auto = ?"));
        q.addBindValue(card);
        return q.exec() ? QString() : errorOf(q);
    });
}

// A card that held 60 minutes and comes back with 45 keeps 45, becomes unused again and adds a use
// of 15 minutes. With 0 left it becomes used up and the use is 60; with 70 it stays at 60 and the
// use is 0.
QString CardRedemption::giveBack(qint64 card, int minutesLeft, const QDateTime& at)
{
    return inTransaction([&](QSqlQuery& q) -> QString {
        // Only a held card changes: a second end of the same use finds nothing.
        q.prepare(QStringLiteral("SELECT s.Station, s.Slot, s.Since, c.ReminTime, c.Kind "
                                 "FROM CardSessions s JOIN Card c ON c.Auto = s.Auto "
                                 "WHERE s.Auto = ?"));
        q.addBindValue(card);
        if (!q.exec())
            return errorOf(q);
        if (!q.next())
            return {};
        const QString station = q.value(0).toString();
        const int slot = q.value(1).toInt();
        const QString since = q.value(2).toString();
        // take() does not lower ReminTime, so the minutes used can be worked out from it here.
        const int held = q.value(3).toInt();
        const QString kind = q.value(4).toString();
        q.finish();
        q.prepare(QStringLiteral("DELETE FROM CardSessions WHERE Auto = ?"));
        q.addBindValue(card);
        if (!q.exec())
            return errorOf(q);
        // Never more than the card held.
        const int left = std::clamp(minutesLeft, 0, std::max(0, held));
        q.prepare(QStringLiteral("UPDATE Card SET ReminTime = ?, Used = ? WHERE Auto = ?"));
        q.addBindValue(left);
        // A partly spent card gets the unused word back but keeps its UseFirstTime, so the next
        // claim does not count as a first use.
        q.addBindValue(left > 0 ? unusedCardText : usedUpCardText);
        q.addBindValue(card);
        if (!q.exec())
            return errorOf(q);
        // The use as the reports count it, with the card's own change.
        q.prepare(QStringLiteral("INSERT INTO CardUses (Auto, Station, Slot, Kind, Since, "
                                 "EndedUtc, Day, Minutes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
        q.addBindValue(card);
        q.addBindValue(station);
        q.addBindValue(slot);
        q.addBindValue(kind);
        q.addBindValue(since);
        q.addBindValue(at.toUTC().toString(Qt::ISODateWithMs));
        // The day follows the local calendar: at two hours ahead of UTC, a use that ends at 22:30
        // UTC belongs to the next day.
        q.addBindValue(at.toLocalTime().date().toString(Qt::ISODate));
        q.addBindValue(std::max(0, held) - left);
        return q.exec() ? QString() : errorOf(q);
    });
}

// Unlike giveBack(), this leaves the minutes alone and records no use. A card without a session is
// left as it is, and the call succeeds.
QString CardRedemption::cancel(qint64 card)
{
    return inTransaction([&](QSqlQuery& q) -> QString {
        q.prepare(QStringLiteral("SELECT FirstUse FROM CardSessions WHERE Auto = ?"));
        q.addBindValue(card);
        if (!q.exec())
            return errorOf(q);
        if (!q.next())
            return {};
        const bool firstUse = q.value(0).toInt() != 0;
        q.finish();
        q.prepare(QStringLiteral("DELETE FROM CardSessions WHERE Auto = ?"));
        q.addBindValue(card);
        if (!q.exec())
            return errorOf(q);
        // Only a first-use time set by this session is cleared; one from an earlier use stays.
        q.prepare(firstUse ? QStringLiteral("UPDATE Card SET Used = ?, UseFirstTime = NULL "
                                            "WHERE Auto = ?")
                           : QStringLiteral("UPDATE Card SET Used = ? WHERE Auto = ?"));
        q.addBindValue(unusedCardText);
        q.addBindValue(card);
        return q.exec() ? QString() : errorOf(q);
    });
}

// A closed table or a refused query gives nothing rather than an empty list. The reason goes to
// error, which may be null.
std::optional<QList<CardSession>> CardRedemption::sessions(QString* error)
{
    if (!isOpen()) {
        if (error)
            *error = closedDatasetText;
        return std::nullopt;
    }
    QSqlQuery q(m_db.db());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT s.Auto, s.Station, s.Slot, s.Opened, c.ReminTime, c.Kind, "
                               "s.Request "
                               "FROM CardSessions s JOIN Card c ON c.Auto = s.Auto "
                               "ORDER BY s.Auto"))) {
        if (error)
            *error = errorOf(q);
        return std::nullopt;
    }
    QList<CardSession> all;
    while (q.next()) {
        // The minutes are the stored ReminTime, not a running count.
        all.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                    q.value(3).toInt() != 0, q.value(4).toInt(),
                    kindOf(q.value(5).toString()).value_or(CardKind::Games),
                    q.value(6).toString()});
    }
    return all;
}

} // namespace quendrix
