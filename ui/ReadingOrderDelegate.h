#pragma once

#include <QStyledItemDelegate>

namespace quendrix {

// Draws the cells whose model answers true to OwnReadingOrderRole
// (BidiText.h) in their own reading order inside a right-to-left view. The
// marks that do it are added only where the text is drawn: the model's
// display text, which copying, exports and screen readers take, stays plain.
class ReadingOrderDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The text as the cell draws it.
    QString shownText(const QModelIndex& index) const;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace quendrix
