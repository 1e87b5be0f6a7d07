#pragma once
// CP932 by lookup tables, for C libraries whose iconv lacks the code page (the
// web page's). The tables are glibc's conversion, written out at build time by
// qv_cp932gen, and the walks below take and skip input exactly as cp932.cpp
// does through iconv, so both builds convert every text alike.

#include <cstddef>
#include <string>
#include <string_view>

namespace qv::cp932_tables {

struct Pair {
    unsigned key, value;
};
// Sorted by key: CP932 code (one byte, or lead << 8 | trail) to code point,
// and code point to CP932 code.
extern const Pair kToUnicode[];
extern const std::size_t kToUnicode_size;
extern const Pair kFromUnicode[];
extern const std::size_t kFromUnicode_size;

// UTF-8 to CP932. A character the code page lacks, or a malformed one (its
// lead byte and the continuation bytes after it), is skipped when lossy; when
// not, the walk stops there and returns false.
bool from_utf8(std::string_view utf8, std::string& out, bool lossy);

// CP932 to UTF-8; a byte that starts no character becomes `replacement`.
void to_utf8(std::string_view bytes, std::string& out, std::string_view replacement);

}  // namespace qv::cp932_tables
