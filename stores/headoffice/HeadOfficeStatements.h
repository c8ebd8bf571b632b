#pragma once

#include "Result.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>
#include <map>

namespace quendrix {

// The statements a reader runs on one head-office connection, each prepared
// once and run again with new values: a page then costs no parsing and,
// once PostgreSQL keeps a plan, no planning. Forget them all when the
// connection is made anew (a prepared statement lives in its session).
class HeadOfficeStatements {
public:
    explicit HeadOfficeStatements(QSqlDatabase db);

    // Runs sql (prepared at its first run) with values for its ? in order;
    // the statement, positioned before its first row, or the reason it
    // failed. The reference stays valid until the next run of the same sql
    // or forget().
    Result<QSqlQuery*> run(const QString& sql, const QVariantList& values);
    void forget();

private:
    QSqlDatabase m_db;
    std::map<QString, QSqlQuery> m_prepared; // a node each: a run's reference stays
    QSqlQuery* m_last = nullptr;
};

} // namespace quendrix
