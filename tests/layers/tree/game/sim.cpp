#include "console/console.h"
#include "game/game.h"
#include "present/playfield.h"
#include "game/sim.h"
