#pragma once
// The console's picture and text grid written out, for people and for tests:
// the headless runner's shots and dumps, the window's screenshots.

#include <cstdint>
#include <string>

namespace qv {

// Writes a 640x702 screen image (0x00RRGGBB, rows from the top) as a PNG.
// Returns false when the file cannot be written.
bool write_png(const std::string& path, const std::uint32_t* pixels, int width, int height);

// The text grid as UTF-8, one line per row, trailing blanks removed.
struct ConsoleState;
std::string dump_text(const ConsoleState& s);

}  // namespace qv
