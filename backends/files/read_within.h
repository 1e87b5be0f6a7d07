#pragma once
// The end of a bounded read, the same on every system once the file is open
// and its size known: a file said to be longer than the bound is not read at
// all, and one that grows while it is read is read no further than one byte
// past the bound.

#include <cstddef>
#include <optional>

#include "backends/files/files.h"

namespace qv {

// read_some(buffer, size) gives the bytes it read, 0 at the end, or nullopt
// once it has set r to the failure. Sets r to Read with the whole text, or to
// TooLong with no text.
template <class ReadSome>
void read_within(FileRead& r, unsigned long long size, std::size_t most, ReadSome read_some) {
    if (size > most) {
        r.kind = FileRead::Kind::TooLong;
        return;
    }
    char buf[4096];
    while (r.text.size() <= most) {
        const std::optional<std::size_t> n = read_some(buf, sizeof buf);
        if (!n) return;
        if (*n == 0) break;
        r.text.append(buf, *n);
    }
    if (r.text.size() > most) {
        r.kind = FileRead::Kind::TooLong;
        r.text.clear();
        return;
    }
    r.kind = FileRead::Kind::Read;
}

}  // namespace qv
