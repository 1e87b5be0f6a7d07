// The program's Windows part must leave the Windows API to its backend.
#include "app/platform.h"
#include <windows.h>
