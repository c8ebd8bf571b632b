/*
 * Serves a finished report table to a Qt view, read-only. setTable swaps the whole table, and the
 * other methods answer from that copy, formatting cells on request with the regional settings.
 */
#include "ReportTableModel.h"

#include "BidiText.h"

#include <QFont>

namespace quendrix {

// The settings are held by reference and must outlive the model.
ReportTableModel::ReportTableModel(const RegionalSettings& regional, QObject* parent)
    : QAbstractTableModel(parent)
    , m_regional(regional)
{
}

void ReportTableModel::setTable(ReportTable table)
{
    // The reset makes attached views drop their indexes and read the new row and column counts.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // Cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int ReportTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.headers.size());
}

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_table.rows.size())
        return {};
    const QVariantList& row = m_table.rows[index.row()];
    // value() gives an empty QVariant where a row is shorter than the headers.
    const QVariant cell = row.value(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return displayText(cell, m_regional);
    case OwnReadingOrderRole:
        return keepsOwnReadingOrder(m_table, index.column(), cell);
    case Qt::ToolTipRole:
        // A long note is read whole here; the cell may cut it.
        return cell.typeId() == QMetaType::QString ? cell : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(isNumberCell(cell) ? Qt::AlignTrailing | Qt::AlignVCenter
                                                      : Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::FontRole:
        // The total row is known by its first cell's text, and each of its cells turns bold.
        if (row.value(0).toString() == totalRowTitle()) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_table.headers.size())
        return m_table.headers[section];
    // Row headers fall to the base class, which numbers them from 1.
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace quendrix
