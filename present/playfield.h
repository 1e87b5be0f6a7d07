#pragma once
// Playfield drawing and the ball outline convention.
#include "game/game.h"

namespace qv {
void FRESH(Game& g);
void FRESH1(Game& g);
void draw_ball(Game& g, int k);   // outline of radius BallRadius(k) - 1 in BallColor(k)
void erase_ball(Game& g, int k);  // the same outline in colour 0
}  // namespace qv
