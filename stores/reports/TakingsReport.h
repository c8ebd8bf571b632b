#pragma once

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>
#include <variant>

namespace quendrix {

class Ledger;
class RegionalSettings;

// Blocks booked, their minutes and their charges, summed.
struct Takings {
    qint64 blocks = 0;
    qint64 minutes = 0;
    double amount = 0;

    Takings& operator+=(const Takings& other)
    {
        blocks += other.blocks;
        minutes += other.minutes;
        amount += other.amount;
        return *this;
    }
};

// The takings of a range of calendar days, from the day detail table.
struct TakingsReport {
    QDate from;
    QDate to;
    QMap<QDate, Takings> byDay; // only days with bookings
    QMap<QString, Takings> byKind;
    QMap<QString, Takings> byStation;
    Takings total;
    // Day keys whose calendar day nothing tells (no dated booking, no known
    // format reads them): their bookings are in no range, and told apart.
    QStringList undatedKeys;
    Takings undated;
};

// Why there is no report, and the reason as the operator reads it.
struct TakingsError {
    enum class Kind {
        RangeEndsBeforeStart, // the operator's to put right: nothing is wrong
        Ledger,               // the ledger could not be opened or read
    };
    Kind kind = Kind::Ledger;
    QString text;
};

// The takings of the days from `from` to `to`, both included. A day key
// stands for the calendar day its bookings recorded with it (each booking
// since the events log notes it); older keys are read with the known date
// formats (dateOfDayKey). So a day whose key was written in an older short
// date format still counts in its own day, and two keys of one day (the
// format changed during it) count in that one day. A range whose end is
// before its start, or a ledger that fails, gives the error instead.
std::variant<TakingsReport, TakingsError>
takingsOf(Ledger& ledger, const QDate& from, const QDate& to, const RegionalSettings& regional);

// The bars of the takings chart: a bar for every day of a range of up to 62
// days, for every month of up to 36 months, else for every year; bars
// without takings included, so gaps show.
struct TakingsBars {
    enum class Step { Day, Month, Year };
    Step step = Step::Day;
    QList<QDate> starts; // the first day of each bar
    QList<double> amounts;
};
TakingsBars takingsBars(const TakingsReport& report);
// The step of the bars of the days from to to (to not before from).
TakingsBars::Step takingsBarStep(const QDate& from, const QDate& to);

// The text of a range that ends before it starts.
QString rangeEndsBeforeStartText();

} // namespace quendrix
