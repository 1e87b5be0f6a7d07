/*
 * Switches the three standard streams to binary mode through the C runtime's descriptors.
 */
#include "backends/headless/binary_stdio.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <initializer_list>

namespace qv {

void binary_stdio() {
    for (std::FILE* f : {stdin, stdout, stderr}) ::_setmode(::_fileno(f), _O_BINARY);
}

}  // namespace qv
