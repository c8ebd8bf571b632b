#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace quendrix::test {

// Runs SQL on a database file through a connection of its own, as another
// program would; returns the first error, empty when all went through.
inline QString runSideSql(const QString& databasePath, const QStringList& statements)
{
    const QString name = QStringLiteral("side-sql");
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(databasePath);
        if (!db.open())
            error = db.lastError().text();
        for (const QString& s : statements) {
            QSqlQuery q(db);
            if (error.isEmpty() && !q.exec(s))
                error = q.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

} // namespace quendrix::test
