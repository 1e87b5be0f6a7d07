// The console's text grid for people and for tests. The picture's PNG writer
// is one file per library: png_write_libpng.cpp, png_write_zlib.cpp, or
// png_write_none.cpp where there is neither.

#include "console/picture_file.h"

#include "console/console.h"
#include "console/cp932.h"

namespace qv {

std::string dump_text(const ConsoleState& s) {
    std::string out;
    for (const auto& row : s.text) {
        std::string bytes;
        for (const Cell& c : row) bytes.push_back(static_cast<char>(c.ch));
        while (!bytes.empty() && bytes.back() == ' ') bytes.pop_back();
        out += cp932_to_utf8(bytes);
        out += '\n';
    }
    return out;
}

}  // namespace qv
