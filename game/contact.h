#pragma once
// Collision detection and response.
#include "state/game.h"

namespace qv {
void BCONTACT(Game& g);
void BRESPOND(Game& g);
void NBBCNV(Game& g, const Single& a, const Single& b, const Single& dx, const Single& dy, const Single& dist);
}  // namespace qv
