#pragma once

#include "ReportTable.h"

class QPrinter;

namespace quendrix {

class RegionalSettings;

// A table of the reports window on paper: its title and subtitle on the
// first page, the column heads on every page, one line per row (a text too
// long for its column is cut with "…"), the print date and page number at
// the foot as on the card list. The first column stands at the right.
class TableReport {
public:
    TableReport(ReportTable table, QString subtitle, QString printedDate,
                const RegionalSettings& regional);

    // Paints every page; returns how many it painted (none for no rows).
    int print(QPrinter* printer) const;

    const ReportTable& table() const { return m_table; }

private:
    ReportTable m_table;
    QString m_subtitle;
    QString m_printedDate;
    const RegionalSettings& m_regional;
};

} // namespace quendrix
