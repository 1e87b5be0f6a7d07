#pragma once
// Collision sounds: open the MIDI output once, send short notes.
#include <cstdint>
#include "state/game.h"

namespace qv {
void MOPEN(Game& g);
void MON(Game& g, std::int16_t n);
}  // namespace qv
