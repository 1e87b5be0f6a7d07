#pragma once
// The headless host: a virtual clock, events pushed by a test or a script, and
// frames written as PNG. Pauses advance the virtual clock without sleeping.
// (Interface to be completed with its implementation.)
#include "console/host.h"
