/*
 * Keeps one connection to the chosen card table and a grid model that reads through it; open() and
 * close() change both together. addCard() writes a card in its own transaction, and rowOfNum()
 * turns a card number into a grid position. A new card reaches the grid only when refresh() runs
 * the query again.
 */
#include "CardTable.h"

#include "CardNumber.h"
#include "PlatformTexts.h"
#include "ServerTexts.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace quendrix {

namespace {
// The order has to stay by Auto, as rowOfNum() counts its positions on it.
const QString selectAllSql =
    QStringLiteral("SELECT Auto, Num, Time1, Used, ReminTime, Cost, UseFirstTime, Kind "
                   "FROM Card ORDER BY Auto");

QString errorOf(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}
} // namespace

CardTable::CardTable(DrivePaths drive, int busyTimeoutMs)
    : m_drive(std::move(drive))
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

CardTable::~CardTable()
{
    close();
}

QString CardTable::open(CardDatabase::Which which)
{
    // Closing comes before the attempt, so a failed open leaves the grid empty and which() without
    // a value, not the earlier table.
    close();
    if (QString err = m_db.open(m_drive, which, CardDatabase::Mode::ReadWrite, m_busyTimeoutMs);
        !err.isEmpty())
        return err;
    m_which = which;
    refresh();
    return {};
}

void CardTable::close()
{
    // The model's query must go before the connection does.
    m_model.clear();
    m_db.close();
    m_which.reset();
}

CardTable::Added CardTable::addCard(const CardSpec& spec, RandomSource& random)
{
    if (!isOpen())
        return {0, {}, closedDatasetText};
    QSqlQuery q(m_db.db());
    // Copies the error text first and rolls back on a query of its own, so the failed query's
    // error is still there to be read.
    auto fail = [&](const QSqlQuery& failed) {
        Added a{0, {}, errorOf(failed)};
        QSqlQuery rollback(m_db.db());
        rollback.exec(QStringLiteral("ROLLBACK"));
        return a;
    };
    // IMMEDIATE takes the write lock at once, so a locked table fails before any work.
    if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return {0, {}, errorOf(q)};
    // The bare row goes in first because the card number is computed from the Auto it receives;
    // the UPDATE fills in the rest within the same transaction.
    if (!q.exec(QStringLiteral("INSERT INTO Card DEFAULT VALUES")))
        return fail(q);
    const qint64 autoValue = q.lastInsertId().toLongLong();
    const CardDraw draw = CardDraw::draw(random);
    // For example, a HalfHour card at 0.5 a minute gets 30 minutes and a cost of 15.
    const int minutes = categoryMinutes(spec.category);
    // Formed in extended precision and stored once as a double.
    const double cost = double(static_cast<long double>(spec.pricePerMinute) * minutes);
    const QString num = cardNumber(autoValue, draw, spec.category, spec.kind);
    q.prepare(QStringLiteral("UPDATE Card SET Time1 = ?, ReminTime = ?, Kind = ?, Cost = ?, "
                             "Used = ?, Num = ? WHERE Auto = ?"));
    q.addBindValue(minutes);
    q.addBindValue(minutes);
    q.addBindValue(usageKindText(spec.kind));
    q.addBindValue(cost);
    q.addBindValue(unusedCardText);
    q.addBindValue(num);
    q.addBindValue(autoValue);
    if (!q.exec())
        return fail(q);
    // The day it was made, for the reports: the card table has no date of its own.
    q.prepare(QStringLiteral("INSERT INTO CardMade (Auto, Day) VALUES (?, ?)"));
    q.addBindValue(autoValue);
    q.addBindValue(QDate::currentDate().toString(Qt::ISODate));
    if (!q.exec())
        return fail(q);
    // SQLite can refuse a COMMIT as busy and leave the transaction open, so this failure rolls
    // back too.
    if (!q.exec(QStringLiteral("COMMIT")))
        return fail(q);
    return {autoValue, num, {}};
}

int CardTable::rowOfNum(const QString& num)
{
    if (!isOpen())
        return -1;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT Auto FROM Card WHERE Num = ?"));
    q.addBindValue(num);
    if (!q.exec() || !q.next())
        return -1;
    const qint64 autoValue = q.value(0).toLongLong();
    // Auto values may have gaps, so the position is the number of smaller ones: among 3, 7 and 9,
    // the card with 7 is at row 1.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM Card WHERE Auto < ?"));
    q.addBindValue(autoValue);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

void CardTable::refresh()
{
    if (!isOpen()) {
        m_model.clear();
        return;
    }
    m_model.setQuery(QSqlQuery(selectAllSql, m_db.db()));
}

} // namespace quendrix
