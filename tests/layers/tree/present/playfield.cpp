// Drawing reads the state but calls no game logic.
#include "game/game.h"
#include "game/rules.h"
  #  include "game/sim.h"
