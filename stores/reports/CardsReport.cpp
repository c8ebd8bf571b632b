/*
 * Reads the card database into a CardsReport and lays that out as tables. cardsOf runs its queries
 * one after another on one read-only connection through eachRow, which hands each row to a lambda
 * that fills the report; the first error returned ends the run and replaces the whole report. The
 * minutes left come first, since they need the Card table alone, and the dated sums follow only
 * when the tables behind them exist. The table functions work on the finished report without the
 * database and add up their totals while copying the rows.
 */
#include "CardsReport.h"

#include "CardDatabase.h"
#include "CardRedemption.h"
#include "CardsReportTexts.h"
#include "UsageKind.h"

#include <QSqlError>
#include <QSqlQuery>

namespace quendrix {

namespace {
// Prefers the database's own message; the general text of the error stands in when the database
// gave none.
QString errorOf(const QSqlQuery& q)
{
    const QSqlError e = q.lastError();
    return e.databaseText().isEmpty() ? e.text() : e.databaseText();
}

// Runs sql with its values bound, handing each row on; the error or empty.
template <typename Row>
QString eachRow(QSqlDatabase& db, const QString& sql, const QVariantList& values, Row&& row)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return errorOf(q);
    // Values fill the question marks by position, so the list must follow their order in sql.
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec())
        return errorOf(q);
    while (q.next())
        row(q);
    return {};
}

QDate dayOf(const QVariant& stored)
{
    // A stored text that is not an ISO date, a null included, gives an invalid QDate rather than
    // an error.
    return QDate::fromString(stored.toString(), Qt::ISODate);
}
} // namespace

Result<CardsReport> cardsOf(const DrivePaths& drive, const QDate& from, const QDate& to)
{
    CardDatabase db;
    if (QString error =
            db.open(drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadOnly, 2000);
        !error.isEmpty())
        return fail(error);
    CardsReport report;
    // ISO text sorts as its days do (2026-01-09 before 2026-01-10), so BETWEEN can compare the
    // stored days as text, with both ends included.
    const QVariantList range{from.toString(Qt::ISODate), to.toString(Qt::ISODate)};
    // Used up is Used up, whatever ReminTime an older program left on it.
    QString error = eachRow(db.db(),
                            QStringLiteral("SELECT Kind, COUNT(*), SUM(ReminTime) FROM Card "
                                           "WHERE ReminTime > 0 AND Used IS NOT ? "
                                           "GROUP BY Kind ORDER BY Kind"),
                            {usedUpCardText}, [&](const QSqlQuery& q) {
                                // A card whose Used is null is counted too: IS NOT takes null as
                                // different from the bound word, where <> would drop the row.
                                report.left.append({q.value(0).toString(), q.value(1).toLongLong(),
                                                    q.value(2).toLongLong()});
                            });
    if (!error.isEmpty())
        return fail(error);

    // Both tables must be there: a count of 1 leaves dated false, because the queries below read
    // the two of them.
    bool dated = false;
    error = eachRow(db.db(),
                    QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' "
                                   "AND name IN ('CardMade', 'CardUses')"),
                    {}, [&](const QSqlQuery& q) { dated = q.value(0).toInt() == 2; });
    if (!error.isEmpty())
        return fail(error);
    // An older layout is no failure. made and used stay empty and undatedMade stays 0, so a 0
    // there does not prove that every card has its day.
    if (!dated)
        return report;

    error = eachRow(
        db.db(),
        QStringLiteral("SELECT m.Day, c.Kind, COUNT(*), SUM(c.Time1), SUM(c.Cost) "
                       "FROM CardMade m JOIN Card c ON c.Auto = m.Auto "
                       "WHERE m.Day BETWEEN ? AND ? GROUP BY m.Day, c.Kind ORDER BY m.Day, c.Kind"),
        range, [&](const QSqlQuery& q) {
            // The join leaves out cards without a CardMade row; the last query counts those. A sum
            // over nothing but nulls comes back null and is read as 0.
            report.made.append({dayOf(q.value(0)), q.value(1).toString(), q.value(2).toLongLong(),
                                q.value(3).toLongLong(), q.value(4).toDouble()});
        });
    // After an error the remaining queries are skipped, and the one check at the end reports it.
    if (error.isEmpty())
        error = eachRow(db.db(),
                        QStringLiteral("SELECT Day, Station, Kind, COUNT(*), SUM(Minutes) "
                                       "FROM CardUses WHERE Day BETWEEN ? AND ? "
                                       "GROUP BY Day, Station, Kind "
                                       "ORDER BY Day, Station, Kind"),
                        range, [&](const QSqlQuery& q) {
                            report.used.append({dayOf(q.value(0)), q.value(1).toString(),
                                                q.value(2).toString(), q.value(3).toLongLong(),
                                                q.value(4).toLongLong()});
                        });
    if (error.isEmpty())
        error =
            eachRow(db.db(),
                    QStringLiteral("SELECT COUNT(*) FROM Card c WHERE NOT EXISTS "
                                   "(SELECT 1 FROM CardMade m WHERE m.Auto = c.Auto)"),
                    {}, [&](const QSqlQuery& q) { report.undatedMade = q.value(0).toLongLong(); });
    if (!error.isEmpty())
        return fail(error);
    return report;
}

ReportTable cardsMadeTable(const CardsReport& report)
{
    ReportTable table{
        cardsMadeText,
        {dateHeaderText, kindText, cardsHeaderText, minutesHeaderText, valueHeaderText},
        {}};
    CardsReport::Made total;
    for (const CardsReport::Made& m : report.made) {
        table.rows << QVariantList{m.day, shownKindText(m.kind), m.cards, m.minutes, m.value};
        total.cards += m.cards;
        total.minutes += m.minutes;
        total.value += m.value;
    }
    // The empty cell stands under the kind, so each total falls under its own column. A report
    // without cards still gets this row, with zeros.
    table.rows << QVariantList{totalRowTitle(), QVariant(), total.cards, total.minutes,
                               total.value};
    return table;
}

ReportTable cardMinutesUsedTable(const CardsReport& report)
{
    ReportTable table{
        cardMinutesUsedText,
        {dateHeaderText, computerHeaderText, kindText, usesHeaderText, minutesHeaderText},
        {},
        {1}};
    CardsReport::Used total;
    for (const CardsReport::Used& u : report.used) {
        table.rows << QVariantList{u.day, u.station, shownKindText(u.kind), u.uses, u.minutes};
        total.uses += u.uses;
        total.minutes += u.minutes;
    }
    // Two empty cells here, for the station and the kind; a new column before the sums needs one
    // more.
    table.rows << QVariantList{totalRowTitle(), QVariant(), QVariant(), total.uses, total.minutes};
    return table;
}

ReportTable cardMinutesLeftTable(const CardsReport& report)
{
    ReportTable table{cardMinutesLeftText, {kindText, cardsHeaderText, minutesHeaderText}, {}};
    CardsReport::Left total;
    for (const CardsReport::Left& l : report.left) {
        table.rows << QVariantList{shownKindText(l.kind), l.cards, l.minutes};
        total.cards += l.cards;
        total.minutes += l.minutes;
    }
    table.rows << QVariantList{totalRowTitle(), total.cards, total.minutes};
    return table;
}

} // namespace quendrix
