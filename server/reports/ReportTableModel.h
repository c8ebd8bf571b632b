#pragma once

#include "ReportTable.h"

#include <QAbstractTableModel>

namespace quendrix {

class RegionalSettings;

// A report table for a grid: the cells as the printed page shows them,
// numbers at the far end of their cells, dates and station names marked to
// be drawn in their own reading order (ReadingOrderDelegate),
// the total row in bold.
class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportTableModel(const RegionalSettings& regional, QObject* parent = nullptr);

    void setTable(ReportTable table);
    const ReportTable& table() const { return m_table; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    const RegionalSettings& m_regional;
    ReportTable m_table;
};

} // namespace quendrix
