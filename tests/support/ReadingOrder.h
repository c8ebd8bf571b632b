#pragma once

#include "ReadingOrderDelegate.h"

#include <QAbstractItemView>
#include <QFont>
#include <QGlyphRun>
#include <QStringList>
#include <QTextLayout>

namespace quendrix::test {

// The text of a cell as its view draws it: through its ReadingOrderDelegate,
// else the display text as it is.
inline QString shownCellText(const QAbstractItemView* view, const QModelIndex& index)
{
    if (const auto* delegate =
            qobject_cast<const ReadingOrderDelegate*>(view->itemDelegateForIndex(index)))
        return delegate->shownText(index);
    return index.data().toString();
}

// Lays text out on one line as a view lays out a cell of that direction and
// checks that words (in the order they are read) stand from left to right,
// or from right to left when leftToRight is false. Returns what is wrong,
// empty when the order holds.
inline QString readingOrderError(const QString& text, const QFont& font,
                                 Qt::LayoutDirection direction, const QStringList& words,
                                 bool leftToRight)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(10000);
    layout.endLayout();
    // Where each word's glyphs stand on the line.
    QList<qreal> xs;
    qsizetype from = 0;
    for (const QString& word : words) {
        const qsizetype at = text.indexOf(word, from);
        if (at < 0)
            return QStringLiteral("'%1' not in '%2'").arg(word, text);
        QRectF box;
        for (const QGlyphRun& run : line.glyphRuns(int(at), int(word.size())))
            box |= run.boundingRect();
        xs << box.center().x();
        from = at + word.size();
    }
    for (qsizetype i = 1; i < xs.size(); ++i) {
        if (leftToRight ? xs[i] <= xs[i - 1] : xs[i] >= xs[i - 1])
            return QStringLiteral("'%1' reads out of order").arg(text);
    }
    return {};
}

} // namespace quendrix::test
