#pragma once

#include "CardListReader.h"

class QPrinter;

namespace quendrix {

// The printed card list: one line per card under a silver rule, with the print
// date and the page number at the foot of every page. Positions are in
// millimetres from the left edge of the printable area, as on the paper,
// whatever the direction of the text.
class CardListReport {
public:
    CardListReport(QList<CardListRow> rows, QString printedDate);

    // Letter, portrait, 10 mm margins, one copy.
    static void setUpPage(QPrinter* printer);
    // Paints every page on printer; returns how many it painted (none for no rows).
    int print(QPrinter* printer) const;

    // How many card lines fit on a page of this printable height.
    static int linesOnPage(int pageIndex, double printableHeightMm);

    const QList<CardListRow>& rows() const { return m_rows; }
    const QString& printedDate() const { return m_printedDate; }

private:
    QList<CardListRow> m_rows;
    QString m_printedDate;
};

} // namespace quendrix
