#include "game/flow.h"
#include "present/sound.h"
#include "app/options.h"
#include <SDL.h>
#include <vector>
