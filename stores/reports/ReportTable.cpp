/*
 * Builds the report tables from takings and events, and answers how a single cell is to be drawn.
 * The builders keep cells typed and leave the formatting to displayText, so one table can serve
 * outputs that write numbers and dates differently. Takings tables take their row order from the
 * map's keys and their last row from a total handed in, which is not summed again here.
 */
#include "ReportTable.h"

#include "RegionalSettings.h"
#include "ServerTexts.h"
#include "UsageKind.h"

namespace quendrix {

namespace {
// The order has to match the blocks, minutes and amount headers of the tables that use it.
QVariantList takingsCells(QVariant first, const Takings& t)
{
    return {std::move(first), t.blocks, t.minutes, t.amount};
}

ReportTable groupTable(QString title, QString firstHeader, const QMap<QString, Takings>& groups,
                       const Takings& total)
{
    ReportTable table{
        std::move(title),
        {std::move(firstHeader), blocksHeaderText, minutesHeaderText, amountHeaderText},
        {}};
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        table.rows << takingsCells(it.key(), it.value());
    table.rows << takingsCells(totalRowTitle(), total);
    return table;
}

QVariant optionalCell(const std::optional<int>& v)
{
    // A missing value becomes a null cell, which is shown empty and so stays distinct from a real
    // 0.
    return v ? QVariant(qint64(*v)) : QVariant();
}
} // namespace

bool isNumberCell(const QVariant& cell)
{
    return cell.typeId() == QMetaType::Double || cell.typeId() == QMetaType::LongLong ||
           cell.typeId() == QMetaType::Int;
}

bool keepsOwnReadingOrder(const ReportTable& table, int column, const QVariant& cell)
{
    // The column matters only for text; dates and times qualify wherever they stand.
    return cell.typeId() == QMetaType::QDate || cell.typeId() == QMetaType::QDateTime ||
           (cell.typeId() == QMetaType::QString && table.latinColumns.contains(column));
}

QString displayText(const QVariant& cell, const RegionalSettings& regional)
{
    if (cell.isNull())
        return {};
    switch (cell.typeId()) {
    case QMetaType::Double:
        return regional.numberText(cell.toDouble());
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QString::number(cell.toLongLong());
    case QMetaType::QDate:
        return regional.shortDate(cell.toDate());
    case QMetaType::QDateTime: {
        // Converted before it is split, so date and time are both local: 23:30 UTC at two hours
        // ahead shows the next day and 01:30.
        const QDateTime t = cell.toDateTime().toLocalTime();
        return regional.shortDate(t.date()) + QLatin1Char(' ') + regional.longTime(t.time());
    }
    default:
        return cell.toString();
    }
}

QString totalRowTitle()
{
    return totalHeaderText;
}

ReportTable takingsByDayTable(const TakingsReport& report)
{
    ReportTable table{takingsPerDayText,
                      {dateHeaderText, blocksHeaderText, minutesHeaderText, amountHeaderText},
                      {}};
    // The key stays a QDate, so the rows run by calendar and not by the text of the date. A day
    // without an entry in byDay gets no row.
    for (auto it = report.byDay.cbegin(); it != report.byDay.cend(); ++it)
        table.rows << takingsCells(it.key(), it.value());
    // Takings whose day is unknown are in neither byDay nor this total, so the rows above add up
    // to it.
    table.rows << takingsCells(totalRowTitle(), report.total);
    return table;
}

ReportTable takingsByKindTable(const TakingsReport& report)
{
    ReportTable table = groupTable(takingsPerKindText, kindText, report.byKind, report.total);
    // Renamed after the table is built, so the rows stay in the order of the stored words,
    // whatever the shown ones are. The loop passes over the total row's title too.
    for (QVariantList& row : table.rows)
        row[0] = shownKindText(row[0].toString());
    return table;
}

ReportTable takingsByStationTable(const TakingsReport& report)
{
    ReportTable table =
        groupTable(takingsPerStationText, computerHeaderText, report.byStation, report.total);
    table.latinColumns = {0};
    return table;
}

ReportTable takingsByCafeTable(const QMap<QString, Takings>& byCafe, const Takings& total)
{
    return groupTable(takingsPerCafeText, cafeHeaderText, byCafe, total);
}

ReportTable eventsTable(const QList<LedgerEvent>& events, bool withCafe)
{
    ReportTable table{eventsLogText,
                      {timeHeaderText, computerHeaderText, slotHeaderText, eventHeaderText,
                       minutesHeaderText, amountHeaderText, noteHeaderText},
                      {},
                      {1}};
    // The café column pushes the station from column 1 to 2, so latinColumns moves with it. The
    // cell inserted into each row below must use the same index as this header.
    if (withCafe) {
        table.headers.insert(1, cafeHeaderText);
        table.latinColumns = {2};
    }
    table.rows.reserve(events.size());
    for (const LedgerEvent& e : events) {
        // Slots count from 0 in the event and from 1 in the table: slot 0 shows as 1, slot 11 as
        // 12. The cells must keep the order of the headers above.
        QVariantList row{e.time.toLocalTime(),
                         e.station,
                         e.slot ? QVariant(qint64(*e.slot + 1)) : QVariant(),
                         eventKindTitle(e.kind),
                         optionalCell(e.minutes),
                         e.cost ? QVariant(*e.cost) : QVariant(),
                         e.text};
        if (withCafe)
            row.insert(1, e.cafe);
        table.rows << std::move(row);
    }
    return table;
}

QList<LedgerEvent> filterEvents(const QList<LedgerEvent>& events, const QString& station,
                                std::optional<EventKind> kind)
{
    QList<LedgerEvent> kept;
    for (const LedgerEvent& e : events) {
        // An event must pass both tests, and the station has to match exactly, upper and lower
        // case included.
        if ((station.isEmpty() || e.station == station) && (!kind || e.kind == *kind))
            kept << e;
    }
    return kept;
}

} // namespace quendrix
