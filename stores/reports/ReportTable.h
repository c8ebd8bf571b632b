#pragma once

#include "LedgerEvent.h"
#include "TakingsReport.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace quendrix {

class RegionalSettings;

// One table of the reports window, as the grid, the CSV file and the printed
// page all show it. Cells keep their type: a QString, a qint64, a double, a
// QDate or a QDateTime (local); a null cell is empty.
struct ReportTable {
    QString title;
    QStringList headers;
    QList<QVariantList> rows;
    // Columns of Latin names (stations): drawn in their own reading order
    // among right-to-left text, as dates and times are.
    QList<int> latinColumns = {};
};

// A cell as the grid and the page show it: numbers with the regional
// decimal separator, dates in the short date format, times as date and time.
QString displayText(const QVariant& cell, const RegionalSettings& regional);
// Whether the cell keeps its own reading order where it is drawn: a date, a
// time, or a name of a Latin column.
bool keepsOwnReadingOrder(const ReportTable& table, int column, const QVariant& cell);
// Whether the cell is a number (it stands at the far end of its column).
bool isNumberCell(const QVariant& cell);

// The title of the total row at the foot of a takings table.
QString totalRowTitle();

// Takings per day (date, blocks, minutes, amount) with a total row.
ReportTable takingsByDayTable(const TakingsReport& report);
// Takings per usage kind and per station, each with a total row.
ReportTable takingsByKindTable(const TakingsReport& report);
ReportTable takingsByStationTable(const TakingsReport& report);
// Takings per café (by its name) with a total row: the reports over head office.
ReportTable takingsByCafeTable(const QMap<QString, Takings>& byCafe, const Takings& total);
// The events in their order: local time, station, slot (1 to 12), kind,
// minutes, amount, note; withCafe: the café's name after the time (several
// cafés).
ReportTable eventsTable(const QList<LedgerEvent>& events, bool withCafe = false);

// The events of the station (all when empty) and of the kind (all when none).
QList<LedgerEvent> filterEvents(const QList<LedgerEvent>& events, const QString& station,
                                std::optional<EventKind> kind);

} // namespace quendrix
