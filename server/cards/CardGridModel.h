#pragma once

#include <QIdentityProxyModel>

namespace quendrix {

// How the card grid shows a card table: the column titles, the tinted
// card-number and minutes-left columns, the card number at the right.
class CardGridModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    enum Column {
        AutoColumn,
        NumColumn,
        Time1Column,
        UsedColumn,
        ReminTimeColumn,
        CostColumn,
        UseFirstTimeColumn,
        KindColumn,
        ColumnCount
    };

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace quendrix
