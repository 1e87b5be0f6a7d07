// The game gets its sound output from its program, never from a backend.
#include "game/flow.h"
#include "backends/linux_midi/midi_linux.h"
