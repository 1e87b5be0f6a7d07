// The state below the presentation: this include runs upwards.
#include "console/console.h"
#include "present/playfield.h"
