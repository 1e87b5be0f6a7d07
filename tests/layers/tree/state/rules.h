#include "state/rules.h"
