#pragma once

#include "Ledger.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QVariant>
#include <optional>

namespace quendrix {

class RegionalSettings;

// One column of a ledger grid: the field it shows and how.
struct GridColumn {
    QString field;
    QString title;
    int width = 64;
    std::optional<QColor> colour; // empty: the grid's own colour
    bool visible = true;
    // A date, a time or a station name: drawn in its own reading order
    // inside the right-to-left grid.
    bool ownReadingOrder = false;
};

// A read-only table of ledger rows for a grid of the central control window.
// Numbers are formatted when shown, with the regional settings of that moment.
class LedgerGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    LedgerGridModel(QList<GridColumn> columns, const RegionalSettings& regional,
                    QObject* parent = nullptr);

    // The day grid's columns (DateDay, SumDay) and the detail grid's (Auto and
    // DateDay2 hidden, then the five shown ones).
    static QList<GridColumn> dayColumns();
    static QList<GridColumn> detailColumns();

    // Rows as field values in column order; a null value is an empty cell.
    void setRows(QList<QVariantList> rows);
    void setDays(const QList<DayRow>& days);
    void setDetails(const QList<DetailRow>& details);
    void clear() { setRows({}); }

    const QList<GridColumn>& columns() const { return m_columns; }
    QVariant value(int row, int column) const;

    // A number in its shortest general form with the regional decimal
    // separator: 7.5, 15, 0.1.
    static QString numberText(double value, const RegionalSettings& regional);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QList<GridColumn> m_columns;
    const RegionalSettings& m_regional;
    QList<QVariantList> m_rows;
};

} // namespace quendrix
