#pragma once

// A head office of a test's or a bench's own: the cluster started, an
// administrator's connection open on it, the schema made.
#include "HeadOfficeSchema.h"
#include "HeadOfficeTarget.h"
#include "support/PostgresCluster.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace quendrix::test {

// The error, empty once the connection named connection is open with the
// schema in place.
inline QString startHeadOffice(PostgresCluster& cluster, const QString& connection)
{
    if (QString error = cluster.start(); !error.isEmpty())
        return error;
    auto parsed = HeadOfficeTarget::parse(cluster.uri(QLatin1String(PostgresCluster::superuser)));
    if (!parsed.ok())
        return parsed.error();
    HeadOfficeTarget admin = std::move(parsed).value();
    admin.passwordFile = cluster.adminPasswordFile();
    if (QString error = admin.addConnection(connection); !error.isEmpty())
        return error;
    QSqlDatabase db = QSqlDatabase::database(connection, false);
    if (!db.open())
        return db.lastError().text();
    return headoffice::apply(db).error();
}

// Runs sql on a connection of its own, named connection, as target's role;
// the error, or empty.
inline QString runSql(const HeadOfficeTarget& target, const QString& connection, const QString& sql)
{
    QString error = target.addConnection(connection);
    {
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        if (error.isEmpty() && !db.open())
            error = db.lastError().text();
        QSqlQuery q(db);
        if (error.isEmpty() && !q.exec(sql))
            error = q.lastError().text();
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return error;
}

} // namespace quendrix::test
