// The program puts every layer together, but leaves the window to its host.
#include "game/flow.h"
#include "present/sound.h"
#include "backends/sdl/sdl_host.h"
#include "app/options.h"
#include <SDL.h>
#include <vector>
