#pragma once

#include "ChargeBooking.h"
#include "Clock.h"
#include "Ledger.h"
#include "RegionalSettings.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace quendrix::test {

// A fresh ledger file, a clock at 2026-01-15 10:00 and fixed regional formats.
struct LedgerFixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Ledger.db"));
    ManualClock clock;
    RegionalSettings regional{QLocale::c()};
    Ledger ledger{path, QStringLiteral("C:\\Data\\Ledger.db"), 100};
    ChargeBooking booking{ledger, clock, regional};

    LedgerFixture()
    {
        regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        regional.setLongTimeFormat(QStringLiteral("hh:mm:ss"));
        createError = createLedgerDatabase(path);
    }

    // Runs SQL on a second connection of its own, as another program would.
    QString sideSql(const QStringList& statements)
    {
        const QString name = QStringLiteral("side-%1").arg(quintptr(this));
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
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

    QString createError;
};

} // namespace quendrix::test
