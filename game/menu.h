#pragma once
// Menus and keyboard input.
#include "state/game.h"

namespace qv {
void LOCATE1(Game& g, const Single& row, const Single& column);
void ANYKEY(Game& g);
void FMENU1(Game& g, const Single& P, const Single& R, const Single& W, const Single& N, Single& S);
void HMENU(Game& g, const Single& C, const Single& R, const Single& D, const Single& N, const Single& T, Single& H);
void name_entry(Game& g);  // main-menu item 4
}  // namespace qv
