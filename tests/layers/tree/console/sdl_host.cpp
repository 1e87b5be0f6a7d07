#include "console/console.h"
#include <SDL.h>
