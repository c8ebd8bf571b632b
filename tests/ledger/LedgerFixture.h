#pragma once

#include "ChargeBooking.h"
#include "Ledger.h"
#include "RegionalSettings.h"
#include "support/ManualClock.h"
#include "support/SideSql.h"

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
    ChargeBooking booking{ledger, regional};

    LedgerFixture()
    {
        regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        regional.setLongTimeFormat(QStringLiteral("hh:mm:ss"));
        createError = createLedgerDatabase(path);
    }

    // Runs SQL on a second connection of its own, as another program would.
    QString sideSql(const QStringList& statements) { return runSideSql(path, statements); }

    QString createError;
};

} // namespace quendrix::test
