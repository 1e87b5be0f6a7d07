#pragma once
// Playfield drawing and the ball outline convention.
#include "state/game.h"

namespace qv {
void FRESH(Game& g);
void FRESH1(Game& g);
void draw_ball(Game& g, int k);   // outline of radius BallRadius(k) - 1 in BallColor(k)
void erase_ball(Game& g, int k);  // the same outline in colour 0
// Draws again every ball that is not gone and was marked touched, then clears
// every ball's mark.
void repair_pass(Game& g);
}  // namespace qv
