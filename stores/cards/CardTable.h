#pragma once

#include "CardDatabase.h"
#include "CardTypes.h"
#include "SqliteFile.h"

#include <QSqlQueryModel>
#include <optional>

namespace quendrix {

class RandomSource;

// The table the card generator window works on: closed until one of the two
// card tables is chosen, then that one, for cards, the grid and the search.
class CardTable {
public:
    struct Added {
        qint64 autoValue = 0;
        QString num;
        QString error; // empty when the card is stored
        bool ok() const { return error.isEmpty(); }
    };

    explicit CardTable(DrivePaths drive, int busyTimeoutMs = sqliteBusyTimeoutMs);
    ~CardTable();

    // Takes effect at the next open.
    void setBusyTimeoutMs(int ms) { m_busyTimeoutMs = ms; }

    // Closes whatever is open and opens which. Returns an error text.
    QString open(CardDatabase::Which which);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    std::optional<CardDatabase::Which> which() const { return m_which; }

    // Stores one card in one transaction: its row, its drawn number and its
    // fields, on the disk when this returns. A failure stores nothing.
    Added addCard(const CardSpec& spec, RandomSource& random);

    // Position of the card with this number in Auto order, -1 when none has it.
    int rowOfNum(const QString& num);

    // The rows in Auto order, for the grid; refresh() reads them again.
    QAbstractItemModel* model() { return &m_model; }
    void refresh();

    // The open table's own connection, for checks the window never makes.
    QSqlDatabase& connection() { return m_db.db(); }
    // Every operation on a closed table fails with closedDatasetText.

private:
    DrivePaths m_drive;
    int m_busyTimeoutMs;
    CardDatabase m_db;
    std::optional<CardDatabase::Which> m_which;
    QSqlQueryModel m_model;
};

} // namespace quendrix
