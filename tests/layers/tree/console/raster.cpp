// The console machine knows no platform.
#include "console/raster.h"
#include <SDL.h>
