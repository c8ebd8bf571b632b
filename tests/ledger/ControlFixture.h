#pragma once

#include "ChargeBooking.h"
#include "Ledger.h"
#include "Messages.h"
#include "RegionalSettings.h"
#include "TFormControl.h"
#include "support/ManualClock.h"
#include "support/SideSql.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <memory>

namespace quendrix::test {

// A drive C with the tariff file "0.5" / "0.25" and an empty ledger, and the
// central control window over it with recorded messages.
struct ControlFixture {
    QTemporaryDir drive;
    DrivePaths paths{drive.path()};
    ManualClock clock;
    RegionalSettings regional;
    RecordedMessages messages;
    Ledger ledger{Ledger::localPath(paths), Ledger::windowsPath(), 100};
    ChargeBooking booking{ledger, regional};
    std::unique_ptr<TFormControl> form;

    explicit ControlFixture(QLocale locale = QLocale::c(), bool withLedger = true)
        : regional(std::move(locale))
    {
        regional.setShortDateFormat(QStringLiteral("dd/MM/yyyy"));
        regional.setLongTimeFormat(QStringLiteral("hh:mm:ss"));
        writeTariffs("0.5\r\n0.25\r\n");
        QDir().mkpath(QFileInfo(ledgerPath()).path());
        if (withLedger)
            createError = createLedgerDatabase(ledgerPath());
        form = std::make_unique<TFormControl>(paths, ledger, messages, regional);
        form->loadTariffs();
    }

    QString tariffPath() const { return paths.toLocal(win::tariffFile); }
    QString ledgerPath() const { return Ledger::localPath(paths); }

    void writeTariffs(const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(tariffPath()).path());
        QFile f(tariffPath());
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }

    QByteArray tariffBytes() const
    {
        QFile f(tariffPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A booking at the given day and time, as the open handlers make it.
    Result<qint64> book(QDate day, QTime time, const QString& station, int minutes,
                        UsageKind kind = UsageKind::Games, const QString& tariff = {})
    {
        clock.set(QDateTime(day, time));
        const QString t = !tariff.isEmpty()          ? tariff
                          : kind == UsageKind::Games ? form->tariffsInForce().games
                                                     : form->tariffsInForce().internet;
        return booking.book(station, QString::number(minutes), kind, t, clock.now());
    }

    // Runs SQL on a connection of its own, as another program would.
    QString sideSql(const QStringList& statements) { return runSideSql(ledgerPath(), statements); }

    QString createError;
};

// What a grid shows: the texts of its shown columns, row by row.
inline QList<QStringList> shown(const QTableView* grid)
{
    // Dates and times come wrapped in directional isolates, which show nothing.
    static const QRegularExpression isolates(QStringLiteral("[\u2066-\u2069]"));
    QList<QStringList> rows;
    const QAbstractItemModel* model = grid->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (!grid->isColumnHidden(c))
                row << model->index(r, c).data().toString().remove(isolates);
        }
        rows << row;
    }
    return rows;
}

} // namespace quendrix::test
