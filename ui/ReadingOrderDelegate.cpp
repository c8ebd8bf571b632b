/*
 * Adds the reading-order marks in initStyleOption(), which the base class calls when it paints a
 * cell; shownText() goes the same way and so returns the same text.
 */
#include "ReadingOrderDelegate.h"

#include "BidiText.h"

namespace quendrix {

QString ReadingOrderDelegate::shownText(const QModelIndex& index) const
{
    QStyleOptionViewItem option;
    initStyleOption(&option, index);
    return option.text;
}

void ReadingOrderDelegate::initStyleOption(QStyleOptionViewItem* option,
                                           const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(OwnReadingOrderRole).toBool())
        option->text = isolatedText(option->text);
}

} // namespace quendrix
