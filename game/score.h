#pragma once
// Score panel and best-20 ranking.
#include "state/game.h"

namespace qv {
void SCORE(Game& g);
void BST20(Game& g, const Single& total);
void SRANKS(Game& g);
}  // namespace qv
