#include "backends/headless/binary_stdio.h"

namespace qv {

// POSIX streams are bytes already.
void binary_stdio() {}

}  // namespace qv
