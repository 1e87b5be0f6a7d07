#pragma once
// Placement and drag with the mouse.
#include "game/game.h"

namespace qv {
void BPOSK(Game& g, Single& x, Single& y, Single& result);
void FMVELO(Game& g, Single& vx, Single& vy);
}  // namespace qv
