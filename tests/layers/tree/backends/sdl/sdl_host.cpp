// A host implements the console's interfaces over its platform library.
#include "backends/sdl/sdl_host.h"
#include "console/console.h"
#include "state/kept.h"
#include <SDL.h>
