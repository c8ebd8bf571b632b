#pragma once

#include <QChar>
#include <QString>

namespace quendrix {

// A date or a time shown among right-to-left text keeps its own reading
// order: without this, "17 Dec 2026" in a right-to-left cell reads
// "Dec 2026 17". The text is wrapped in a first-strong isolate, so it runs
// left to right when its first letter is Latin (or it has none), right to
// left when it is Arabic, and never mixes with what stands around it.
inline QString isolatedText(const QString& text)
{
    if (text.isEmpty())
        return text;
    return QChar(0x2068) + text + QChar(0x2069); // FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE
}

} // namespace quendrix
