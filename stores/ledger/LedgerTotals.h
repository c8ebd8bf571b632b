#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class QSqlDatabase;

namespace quendrix {

class Ledger;

// The calendar day a day key stood for, from the detail row firstAuto on.
struct KeyDay {
    qint64 firstAuto = 0;
    QDate date;
};

// The detail rows of one day key, usage kind and station, summed.
struct DetailSum {
    QString dayKey;
    QString kind;
    QString station;
    qint64 blocks = 0;
    qint64 minutes = 0;
    double amount = 0;
};

// The ledger's sums for the reports, read on the ledger's connection (opened
// first if need be). Each returns the database's error text, empty when read.
class LedgerTotals {
public:
    explicit LedgerTotals(Ledger& ledger)
        : m_ledger(ledger)
    {
    }

    using SumSink = std::function<void(const DetailSum&)>;

    // Every day key of the day totals.
    QString dayKeys(QStringList* keys);
    // Per day key, the calendar days its bookings recorded, in booking order.
    QString keyDays(QHash<QString, QList<KeyDay>>* days);
    // The rows of these keys, per key, kind and station, in that order.
    QString sumsOfKeys(const QStringList& keys, const SumSink& each);
    // The rows of one key from fromAuto up to (not including) toAuto, per
    // kind and station.
    QString sumsOfSpan(const QString& key, qint64 fromAuto, qint64 toAuto, const SumSink& each);

private:
    QString connection(QSqlDatabase* db);
    // The detail rows summed per key, kind and station (the columns of
    // DetailSum), those that rowsAndGroups picks with values bound.
    QString sums(const QString& rowsAndGroups, const QVariantList& values, const SumSink& each);

    Ledger& m_ledger;
};

} // namespace quendrix
