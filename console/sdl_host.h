#pragma once
// The real window, on SDL2. (Interface to be completed with its implementation.)
#include "console/host.h"
