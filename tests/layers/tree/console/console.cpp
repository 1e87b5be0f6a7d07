// The console knows nothing of the game.
#include "console/console.h"
#include "game/flow.h"
