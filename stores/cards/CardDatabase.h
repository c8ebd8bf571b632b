#pragma once

#include "Paths.h"

#include <QSqlDatabase>
#include <QString>

namespace quendrix {

// One SQLite file holding a card table. Each object has a connection of its
// own under a name no other object uses, so windows, the card list and tests
// can open the same file side by side.
class CardDatabase {
public:
    enum class Which { Cards, TempCards };
    enum class Mode { ReadWrite, ReadOnly };
    // 2 added CardSessions, the cards a station is using now (CardRedemption);
    // 3 the request that opened each session, and the days cards were made
    // and uses ended (CardMade, CardUses) for the reports.
    static constexpr int schemaVersion = 3;

    // "C:\...\Data\Card\Card.db" and "C:\...\Data\TempCard\Card1.db".
    static QString windowsFile(Which which);
    static QString localFile(const DrivePaths& drive, Which which);
    // Creates the file with its empty table unless a file is already there.
    // Returns an error text, empty on success.
    static QString create(const QString& localFile);
    // Both card databases of an installation.
    static QString createBoth(const DrivePaths& drive);

    CardDatabase() = default;
    ~CardDatabase();
    CardDatabase(const CardDatabase&) = delete;
    CardDatabase& operator=(const CardDatabase&) = delete;

    // A missing file is an error, never a new empty table. busyTimeoutMs is
    // how long a write waits for another program's lock before failing.
    QString open(const DrivePaths& drive, Which which, Mode mode, int busyTimeoutMs);
    void close();
    bool isOpen() const { return m_db.isOpen(); }
    QSqlDatabase& db() { return m_db; }

private:
    QSqlDatabase m_db;
    QString m_connectionName;
};

} // namespace quendrix
