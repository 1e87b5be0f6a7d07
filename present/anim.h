/*
 * Draws a glyph of three ellipses in three styles; FZMMS grows it and prints a text, DEMOS rings
 * it while rotating the palette, then restores it.
 */
#pragma once
// Title and strike animations.
#include <string_view>
#include "state/game.h"

namespace qv {
void MOSX(Game& g, const Single& c, const Single& x, const Single& y, const Single& r);
void MOSX1(Game& g, const Single& c, const Single& x, const Single& y, const Single& r);
void MOSX2(Game& g, const Single& c, const Single& x, const Single& y, const Single& r);
void FZMMS(Game& g, const Single& c, std::string_view text);
void DEMOS(Game& g);
void PALET1(Game& g, const Single& p);
void PALET0(Game& g);
}  // namespace qv
