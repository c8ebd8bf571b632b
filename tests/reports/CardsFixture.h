#pragma once

// A card table with cards made on known days and uses ended through the
// counter's own steps, one of them across a restart of the counter.

#include "CardRedemption.h"
#include "UsageKind.h"
#include "cards/CardTestSupport.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace quendrix::test {

inline QDateTime cardDay(int month, int day, int hour = 10, int minute = 0)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, minute));
}

struct CardsFixture {
    CardTree tree;
    QString error; // the first step that failed, empty when all went

    // Runs statements on a connection of its own; records the first failure.
    void sql(const QStringList& statements)
    {
        CardDatabase db;
        if (QString e =
                db.open(tree.drive, CardDatabase::Which::Cards, CardDatabase::Mode::ReadWrite, 0);
            !e.isEmpty()) {
            error = e;
            return;
        }
        QSqlQuery q(db.db());
        for (const QString& s : statements) {
            if (!q.exec(s) && error.isEmpty())
                error = s + QStringLiteral(": ") + q.lastError().text();
        }
    }

    void check(const QString& step, const QString& failure)
    {
        if (!failure.isEmpty() && error.isEmpty())
            error = step + QStringLiteral(": ") + failure;
    }

    // Five cards: 1 and 2 games made on 3 January, 3 internet on 5 January,
    // 4 internet on 1 February, 5 made before the table kept days and used
    // up, yet still holding 30 minutes as an older program left it.
    // Card 2 runs 20 minutes on PC1 (3 Jan), then its last 10 on PC2
    // (4 Jan); card 3 runs from 23:50 on 3 January on PC1, the counter
    // restarts, and it ends at 00:05 with 45 minutes left (15 used, on the
    // 4th), its end then repeated; card 1 is running now on PC3.
    CardsFixture()
    {
        const QString games = usageKindText(UsageKind::Games);
        const QString internet = usageKindText(UsageKind::Internet);
        sql({QStringLiteral("INSERT INTO Card (Auto, Num, Time1, Used, ReminTime, Cost, Kind) "
                            "VALUES (1, '1AB1C4G', 15, '%1', 15, 7.5, '%2'), "
                            "(2, '2AB1C2G', 30, '%1', 30, 15, '%2'), "
                            "(3, '3AB1C1I', 60, '%1', 60, 30, '%3'), "
                            "(4, '4AB1C3I', 120, '%1', 120, 60, '%3'), "
                            "(5, '5AB1C2G', 30, '%4', 30, 15, '%2')")
                 .arg(unusedCardText, games, internet, usedUpCardText),
             QStringLiteral("INSERT INTO CardMade (Auto, Day) VALUES (1, '2026-01-03'), "
                            "(2, '2026-01-03'), (3, '2026-01-05'), (4, '2026-02-01')")});
        {
            CardRedemption desk(tree.drive, 0);
            check(QStringLiteral("open"), desk.open());
            use(desk, QStringLiteral("2AB1C2G"), QStringLiteral("PC1"), cardDay(1, 3), 10,
                cardDay(1, 3, 10, 20));
            use(desk, QStringLiteral("2AB1C2G"), QStringLiteral("PC2"), cardDay(1, 4, 9), 0,
                cardDay(1, 4, 9, 10));
            const CardClaim c = desk.claim(QStringLiteral("3AB1C1I"), QStringLiteral("PC1"), 0,
                                           cardDay(1, 3, 23, 50));
            check(QStringLiteral("claim 3"), c.error);
            check(QStringLiteral("opened 3"), desk.opened(c.card));
        }
        {
            // The counter again, after a restart.
            CardRedemption desk(tree.drive, 0);
            check(QStringLiteral("reopen"), desk.open());
            check(QStringLiteral("end 3"), desk.giveBack(3, 45, cardDay(1, 4, 0, 5)));
            check(QStringLiteral("end 3 again"), desk.giveBack(3, 40, cardDay(1, 4, 0, 6)));
            const CardClaim c =
                desk.claim(QStringLiteral("1AB1C4G"), QStringLiteral("PC3"), 2, cardDay(1, 6));
            check(QStringLiteral("claim 1"), c.error);
        }
    }

    void use(CardRedemption& desk, const QString& number, const QString& station,
             const QDateTime& from, int minutesLeft, const QDateTime& to)
    {
        const CardClaim c = desk.claim(number, station, 0, from);
        if (c.outcome != CardClaim::Outcome::Claimed) {
            check(QStringLiteral("claim ") + number + QStringLiteral(" at ") + station,
                  QStringLiteral("not claimed (%1) %2").arg(int(c.outcome)).arg(c.error));
            return;
        }
        check(QStringLiteral("opened ") + number, desk.opened(c.card));
        check(QStringLiteral("end ") + number, desk.giveBack(c.card, minutesLeft, to));
    }
};

} // namespace quendrix::test
