#pragma once

#include "LedgerEvent.h"
#include "LedgerSchema.h"
#include "Paths.h"
#include "Result.h"
#include "SqliteFile.h"

#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <memory>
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

// When and on which slot a booking was made: the time of its event row and
// the calendar day its day key stands for.
struct BookingStamp {
    QDateTime at; // the moment the detail row was formed from
    std::optional<int> slot;
    // When the booking was made, the time of its event; at when not given.
    QDateTime made;
};

// The takings ledger: the day totals and day detail tables and the events
// log in one SQLite file, written ahead to its log (-wal beside it) with a
// full sync at every commit. The booking, the central control window, the
// events log and the reports all go through here. Every write is one
// transaction, on the disk before it returns.
class Ledger : public QObject {
    Q_OBJECT
public:
    static constexpr int schemaVersion = ledgerschema::currentVersion;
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
    explicit Ledger(QString localPath, QString windowsPath = {},
                    int busyTimeoutMs = sqliteBusyTimeoutMs, QObject* parent = nullptr);
    ~Ledger() override;

    // Opens the existing file; a missing file or one that is no ledger is an
    // error, never a new empty ledger. A version 1 ledger is upgraded first
    // (see ledgerschema); a newer one is refused with the reason. Opening an
    // open ledger does nothing.
    Result<> open();
    // The board's slots, before open(): the events log takes every one of
    // them (see ledgerschema::widenEventSlots).
    void setSlotCount(int slotTotal) { m_slotCount = slotTotal; }
    // Writes the log back into the file and closes.
    void close();
    bool isOpen() const;

    // Stores the detail row, its day row if the day has none yet (total
    // empty), the calendar day of its day key and its event (kind Booked),
    // and the outbox rows of the booking and of each event, in one
    // transaction: all or nothing. Events recorded before it and not yet
    // written (before) go first in the same transaction, so the log keeps
    // their order. Opens the ledger first if needed. Texts are cut to their
    // fields; autoId is ignored. The detail row's Auto, or the database's reason.
    Result<qint64> book(const DetailRow& row, const BookingStamp& stamp,
                        const QList<LedgerEvent>& before = {});

    // Stores events and their outbox rows in one transaction, in their order.
    // Their id is ignored.
    Result<> appendEvents(const QList<LedgerEvent>& events);
    // The events from from (included) to to (excluded), in time order, at
    // most limit; more tells whether there were others after them.
    Result<QList<LedgerEvent>> events(const QDateTime& from, const QDateTime& to, int limit,
                                      bool* more = nullptr);

    // Day rows in the order of their key texts.
    Result<QList<DayRow>> days();
    // The detail rows of one day in the order they were stored.
    Result<QList<DetailRow>> details(const QString& dayKey);

    // Sets every day row's total to the sum of its detail rows' costs in the
    // order they were stored (an empty cost counts as 0, a day without rows
    // gets 0), rewriting every day row, in one transaction: every total or
    // none. Opens the ledger first if needed.
    Result<> recount();

    // The connection, for read-only queries of the windows and reports.
    QString connectionName() const { return m_connection; }

signals:
    // After every stored booking, so open views can refresh.
    void booked(const QString& dayKey);

private:
    struct Statements;

    Failure failure(const QString& text) const;
    QString openFile();
    QString checkVersion();
    Failure rollBack(const QString& error);

    QString m_localPath;
    QString m_windowsPath;
    int m_busyTimeoutMs;
    int m_slotCount = 12;
    QString m_connection;
    QSqlDatabase m_db;
    // Prepared once per opening: a booking only binds and steps.
    std::unique_ptr<Statements> m_statements;
};

// Makes a new, empty ledger file of the current version, in write-ahead
// mode, for the set-up tool. An existing file is left alone. Returns an
// error text, empty on success.
QString createLedgerDatabase(const QString& localPath);

// Cuts text to width characters without splitting a surrogate pair.
QString cutToField(const QString& text, int width);

} // namespace quendrix
