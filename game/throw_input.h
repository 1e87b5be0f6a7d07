#pragma once
// Placement and drag with the mouse.
#include "state/game.h"

namespace qv {
void BPOSK(Game& g, Single& x, Single& y, Single& result);
void FMVELO(Game& g, Single& vx, Single& vy);

// The placement's rule for a release point in world coordinates: false when
// the release is ignored, otherwise true with x, y moved to the placement.
bool place_release(const Game& g, Single& x, Single& y);
}  // namespace qv
