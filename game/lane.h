#pragma once
// Lane geometry and pin layouts.
#include "state/game.h"

namespace qv {
void SETGRD(Game& g, const Single& level);
void DBALLB(Game& g, const Single& level);
void DBALL2(Game& g, const Single& x1, const Single& y1, const Single& x2, const Single& y2, const Single& count);
void DFWALL(Game& g, const Single& level);
void SETLANE(Game& g);
}  // namespace qv
