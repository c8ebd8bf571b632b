/*
 * Sits between the card table's model and the grid, answering the few roles that depend on the
 * column and passing every other question to the table. It adds and moves no rows or columns, so
 * the enum must follow the table's own column order.
 */
#include "CardGridModel.h"

#include "BidiText.h"
#include "ServerTexts.h"
#include "UsageKind.h"

#include <QColor>
#include <QStringList>

namespace quendrix {

QVariant CardGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < ColumnCount) {
        // One title per Column value, in the enum's order. The list is built once, at the first
        // request, and the range check above keeps at() within its eight entries.
        static const QStringList titles = {serialHeaderText,          cardNumberText,
                                           categoryMinutesHeaderText, cardStateHeaderText,
                                           remainingTimeHeaderText,   priceHeaderText,
                                           dateOfUseHeaderText,       kindText};
        return titles.at(section);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

QVariant CardGridModel::data(const QModelIndex& index, int role) const
{
    if (role == Qt::BackgroundRole) {
        if (index.column() == NumColumn)
            return QColor(240, 244, 244);
        if (index.column() == ReminTimeColumn)
            return QColor(244, 240, 244);
    }
    // The date of use, as the program that redeems cards writes it.
    if (role == OwnReadingOrderRole)
        return index.column() == UseFirstTimeColumn;
    // The stored kind stays Arabic in the table; it is read in the window's
    // language.
    if (role == Qt::DisplayRole && index.column() == KindColumn)
        return shownKindText(QIdentityProxyModel::data(index, role).toString());
    // AlignAbsolute keeps the number at the right in a right-to-left window too, where Qt would
    // otherwise mirror it.
    if (role == Qt::TextAlignmentRole && index.column() == NumColumn)
        return int((Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter).toInt());
    return QIdentityProxyModel::data(index, role);
}

} // namespace quendrix
