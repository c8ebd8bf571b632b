#pragma once

#include "Paths.h"

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

namespace quendrix {

// One row of the day totals table.
struct DayRow {
    QString dateDay;
    std::optional<double> sumDay; // empty until the day is recounted
};

// One row of the day detail table; autoId is given by the table on insert.
struct DetailRow {
    qint64 autoId = 0;
    QString dateDay2;
    QString startOperation;
    qint16 timeOperation = 0;
    QString kandOperation;
    std::optional<double> cost;
    QString computer;
};

// Outcome of a ledger operation: the database's own text on failure.
struct LedgerResult {
    QString error;
    qint64 autoId = 0; // the detail row a booking stored
    bool ok() const { return error.isEmpty(); }
};

// The takings ledger: the day totals and day detail tables in one SQLite
// file. The booking and the central control window both go through here.
// Every write is one transaction, committed to disk before it returns.
class Ledger : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 1;
    // Field widths; longer texts are cut when stored.
    static constexpr int dayKeyWidth = 15;
    static constexpr int startWidth = 15;
    static constexpr int kindWidth = 15;
    static constexpr int computerWidth = 35;

    // The ledger file in its Windows form, and where it is on this computer.
    static QString windowsPath();
    static QString localPath(const DrivePaths& drive);

    // windowsPath is the name error texts show; busyTimeoutMs bounds the wait
    // for another program that holds the file locked.
    explicit Ledger(QString localPath, QString windowsPath = {}, int busyTimeoutMs = 2000,
                    QObject* parent = nullptr);
    ~Ledger() override;

    // Opens the existing file; a missing file or one that is no ledger is an
    // error, never a new empty ledger. Opening an open ledger does nothing.
    LedgerResult open();
    void close();
    bool isOpen() const;

    // Stores the detail row and, if the day has none yet, its day row with an
    // empty total, in one transaction: both or nothing. Opens the ledger
    // first if needed. Texts are cut to their fields; autoId is ignored.
    LedgerResult book(const DetailRow& row);

    // Day rows in the order of their key texts.
    QList<DayRow> days(QString* error = nullptr);
    // The detail rows of one day in the order they were stored.
    QList<DetailRow> details(const QString& dayKey, QString* error = nullptr);

    // Sets every day row's total to the sum of its detail rows' costs in the
    // order they were stored (an empty cost counts as 0, a day without rows
    // gets 0), rewriting every day row, in one transaction: every total or
    // none. Opens the ledger first if needed.
    LedgerResult recount();

    // The connection, for read-only models of the central control window.
    QString connectionName() const { return m_connection; }

signals:
    // After every stored booking, so open views can refresh.
    void booked(const QString& dayKey);

private:
    LedgerResult fail(const QString& text) const;

    QString m_localPath;
    QString m_windowsPath;
    int m_busyTimeoutMs;
    QString m_connection;
};

// Makes a new, empty ledger file with its tables, index and schema version,
// for the set-up tool. An existing file is left alone. Returns an error
// text, empty on success.
QString createLedgerDatabase(const QString& localPath);

// Cuts text to width characters without splitting a surrogate pair.
QString cutToField(const QString& text, int width);

} // namespace quendrix
