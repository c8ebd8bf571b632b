/*
 * Turns ledger rows into a flat table in which each cell is a QVariant and each column has a
 * GridColumn describing it. setDays() and setDetails() flatten their records and pass them to
 * setRows(), the one place that replaces the stored rows. data() then picks text, colour and
 * alignment from the cell's type and its column, so cells and column lists must keep the same
 * order.
 */
#include "LedgerGridModel.h"

#include "BidiText.h"
#include "RegionalSettings.h"
#include "ServerTexts.h"
#include "UsageKind.h"

namespace quendrix {

namespace {
// A missing sum becomes an invalid QVariant and shows as an empty cell, while a stored 0 stays a
// number.
QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// Goes by the stored type, not the text: a string of digits counts as text, and so does an empty
// cell.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

LedgerGridModel::LedgerGridModel(QList<GridColumn> columns, const RegionalSettings& regional,
                                 QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
    , m_regional(regional)
{
}

// The day key must stay in column 0, where the control window reads it to find the detail rows.
QList<GridColumn> LedgerGridModel::dayColumns()
{
    return {
        {QStringLiteral("DateDay"), dateHeaderText, 108, QColor(255, 244, 244), true, true},
        {QStringLiteral("SumDay"), totalHeaderText, 102, QColor(216, 243, 252)},
    };
}

// Same order as the values in setDetails(). The KandOperation name is also matched in data() and
// when the grid sets its widths.
QList<GridColumn> LedgerGridModel::detailColumns()
{
    return {
        {QStringLiteral("Auto"), QStringLiteral("Auto"), 64, std::nullopt, false},
        {QStringLiteral("DateDay2"), QStringLiteral("DateDay2"), 64, std::nullopt, false, true},
        {QStringLiteral("StartOperation"), startHeaderText, 67, QColor(247, 247, 251), true, true},
        {QStringLiteral("TimeOperation"), durationHeaderText, 61, QColor(255, 255, 225)},
        {QStringLiteral("KandOperation"), kindText, 47, QColor(221, 255, 221)},
        {QStringLiteral("Cost"), amountHeaderText, 51, QColor(241, 235, 250)},
        {QStringLiteral("Computer"), computerHeaderText, 146, std::nullopt, true, true},
    };
}

void LedgerGridModel::setRows(QList<QVariantList> rows)
{
    // The reset makes attached views drop their current cell and column layout; the control
    // window's grids reapply widths and hidden columns on modelReset.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void LedgerGridModel::setDays(const QList<DayRow>& days)
{
    QList<QVariantList> rows;
    rows.reserve(days.size());
    for (const DayRow& day : days)
        rows.append({day.dateDay, nullable(day.sumDay)});
    setRows(std::move(rows));
}

void LedgerGridModel::setDetails(const QList<DetailRow>& details)
{
    QList<QVariantList> rows;
    rows.reserve(details.size());
    for (const DetailRow& d : details) {
        rows.append({d.autoId, d.dateDay2, d.startOperation, int(d.timeOperation), d.kandOperation,
                     nullable(d.cost), d.computer});
    }
    setRows(std::move(rows));
}

QVariant LedgerGridModel::value(int row, int column) const
{
    // The column is checked against the row's own length, so a row shorter than the column list
    // reads as empty cells at its end.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return {};
    return m_rows[row][column];
}

QString LedgerGridModel::numberText(double value, const RegionalSettings& regional)
{
    return regional.numberText(value);
}

int LedgerGridModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a flat table have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int LedgerGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant LedgerGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const QVariant v = value(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        // Tested before the types, since a null value with a number type would otherwise be shown
        // as 0.
        if (v.isNull())
            return QString();
        // Must come before isNumber(), which accepts doubles too: 7.5 would lose its fraction in
        // toLongLong().
        if (v.typeId() == QMetaType::Double)
            return numberText(v.toDouble(), m_regional);
        if (isNumber(v))
            return QString::number(v.toLongLong());
        // The stored kind stays Arabic in the table; it is read in the
        // window's language.
        if (m_columns[index.column()].field == QLatin1String("KandOperation"))
            return shownKindText(v.toString());
        return v.toString();
    case OwnReadingOrderRole:
        return m_columns[index.column()].ownReadingOrder;
    case Qt::BackgroundRole:
        // Without a colour the invalid QVariant leaves the view's own background.
        if (const auto& colour = m_columns[index.column()].colour)
            return *colour;
        return {};
    case Qt::TextAlignmentRole:
        // Numbers stand at the far end of their cells, texts at the near end.
        return QVariant::fromValue(isNumber(v) ? Qt::AlignTrailing | Qt::AlignVCenter
                                               : Qt::AlignLeading | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant LedgerGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < m_columns.size())
        return m_columns[section].title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LedgerGridModel::flags(const QModelIndex& index) const
{
    // Without ItemIsEditable the cells stay read-only whatever edit triggers a view sets.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace quendrix
