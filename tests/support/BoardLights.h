#pragma once

#include "BoardSlot.h"
#include "TForm1.h"

#include <QFrame>

namespace quendrix::test {

// Listed slots whose light is still off: their probe has not answered yet
// (a refresh puts the light out until it does).
inline int unlitSlots(const TForm1& board)
{
    int unlit = 0;
    for (int i = 0; i < board.slotCount(); ++i)
        unlit += !board.slot(i).panel->isHidden() && board.light(i) == Light::None;
    return unlit;
}

} // namespace quendrix::test
