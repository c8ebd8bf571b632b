#include "HeadOfficeStatements.h"

#include "SqlErrorText.h"

namespace quendrix {

HeadOfficeStatements::HeadOfficeStatements(QSqlDatabase db)
    : m_db(std::move(db))
{
}

Result<QSqlQuery*> HeadOfficeStatements::run(const QString& sql, const QVariantList& values)
{
    // The rows of the one run before may be left unread (a reading cut
    // short): they are dropped, so the connection takes the next statement.
    if (m_last)
        m_last->finish();
    m_last = nullptr;
    auto it = m_prepared.find(sql);
    if (it == m_prepared.end()) {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            return fail(sqlErrorText(q.lastError()));
        it = m_prepared.emplace(sql, std::move(q)).first;
    }
    QSqlQuery& q = it->second;
    for (qsizetype i = 0; i < values.size(); ++i)
        q.bindValue(int(i), values[i]);
    if (!q.exec()) {
        const QString error = sqlErrorText(q.lastError());
        // A statement that failed may have failed with its session: prepare
        // it again next time.
        m_prepared.erase(it);
        return fail(error);
    }
    m_last = &q;
    return &q;
}

void HeadOfficeStatements::forget()
{
    m_last = nullptr;
    m_prepared.clear();
}

} // namespace quendrix
