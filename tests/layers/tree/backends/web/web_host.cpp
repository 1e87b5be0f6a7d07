// A host never reaches into the game logic.
#include "backends/web/web_host.h"
#include "game/flow.h"
#include <emscripten.h>
