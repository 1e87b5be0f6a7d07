#include "console/console.h"
#include "state/game.h"
#include "present/playfield.h"
#include "game/sim.h"
