#pragma once

#include <QChar>
#include <QString>
#include <QtCore/qnamespace.h>

namespace quendrix {

// A date or a time shown among right-to-left text keeps its own reading
// order: without this, "17 Dec 2026" in a right-to-left cell reads
// "Dec 2026 17". The text is wrapped in a first-strong isolate, so it runs
// left to right when its first letter is Latin (or it has none), right to
// left when it is Arabic, and never mixes with what stands around it.
// The role by which a model marks a cell whose text keeps its own reading
// order (a date, a time, a Latin name); ReadingOrderDelegate draws it so.
// The display text itself stays plain: copied or read out, it carries no
// invisible marks.
constexpr int OwnReadingOrderRole = Qt::UserRole + 0x4f52;

inline QString isolatedText(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + text + QChar(0x2069); // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE
}

} // namespace quendrix
