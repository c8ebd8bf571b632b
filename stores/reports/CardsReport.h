#pragma once

#include "Paths.h"
#include "ReportTable.h"
#include "Result.h"

#include <QDate>
#include <QList>
#include <QString>

namespace quendrix {

// The prepaid cards over a range of days, from the card table alone: what
// it keeps is written in the same transaction as the card's own change, so
// the sums stay true through any stop of the counter (the events log queues
// its rows and says only what was heard). Kinds are the stored words.
struct CardsReport {
    struct Made {
        QDate day;
        QString kind;
        qint64 cards = 0;
        qint64 minutes = 0; // what they buy
        double value = 0;   // what they cost
    };
    struct Used {
        QDate day; // the day the use ended, when its minutes came off the card
        QString station;
        QString kind;
        qint64 uses = 0;
        qint64 minutes = 0;
    };
    struct Left {
        QString kind;
        qint64 cards = 0;
        qint64 minutes = 0;
    };
    QList<Made> made;       // by day, then kind
    QList<Used> used;       // by day, station, kind
    QList<Left> left;       // by kind: cards not used up, now
    qint64 undatedMade = 0; // cards made before the table kept the day
};

// The card table of the installation, read only: the cards made and the
// minutes used in the days from `from` to `to` (both included), and the
// minutes left on every card not used up. A table of an older layout, which
// kept no days, gives only the minutes left.
Result<CardsReport> cardsOf(const DrivePaths& drive, const QDate& from, const QDate& to);

// The three tables of the cards tab, each with a total row.
ReportTable cardsMadeTable(const CardsReport& report);
ReportTable cardMinutesUsedTable(const CardsReport& report);
ReportTable cardMinutesLeftTable(const CardsReport& report);

} // namespace quendrix
