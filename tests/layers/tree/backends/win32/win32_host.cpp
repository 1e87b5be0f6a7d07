// A Windows host reaches the system through windows.h: only here.
#include "console/host.h"
#include <windows.h>
#include <imm.h>
