// Drawing reads the state but calls no game logic and knows no window.
#include "state/game.h"
#include "state/rules.h"
  #  include "game/sim.h"
#include "backends/sdl/sdl_host.h"
